// control_design.h: one control of a window's design as a row of data, and how a
// row becomes the properties of a made control.
#pragma once

#include <string_view>

#include "runvex/appearance.h"
#include "runvex/control.h"

namespace tarvik {

struct ControlDesign {
  std::string_view name = {};
  runvex::ControlKind kind = runvex::ControlKind::statictext;
  std::string_view text = {};  // "" where the design sets no text
  int x = 0;                   // window units
  int y = 0;
  int width = 0;
  int height = 0;
  std::string_view face = {};  // the font; its weight is normal and its character set GB2312
  int size = 9;                // points
  int tab_order = 0;           // 0: none
  runvex::OptionalColour text_colour{};
  runvex::OptionalColour background_colour{};
  runvex::BorderStyle border = runvex::BorderStyle::none;
  runvex::Alignment alignment = runvex::Alignment::left;
  bool checked = false;
  bool password = false;
  bool display_only = false;
  bool visible = true;
  bool scroll_bars = false;  // both, horizontal and vertical
};

// Sets every design property of the row on the control (not its name).
void apply_design(const ControlDesign& design, runvex::Control& control);

}  // namespace tarvik
