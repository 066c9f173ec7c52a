// control_design.cpp: a design row applied to a made control.
#include "control_design.h"

#include <string>

namespace tarvik {

// Every property is set unconditionally except `checked`, which is only ever turned on; a row with
// checked false leaves the control's current state.
void apply_design(const ControlDesign& design, runvex::Control& control) {
  control.set_geometry(design.x, design.y, design.width, design.height);
  control.set_text(std::string(design.text));
  // Only face and size come from the row; weight and character set are the same for every control.
  control.set_font(runvex::Font{std::string(design.face), design.size, runvex::kWeightNormal,
                                runvex::kCharsetGb2312});
  control.set_tab_order(design.tab_order);
  control.set_text_colour(design.text_colour);
  control.set_background_colour(design.background_colour);
  control.set_border(design.border);
  control.set_alignment(design.alignment);
  control.set_password(design.password);
  control.set_display_only(design.display_only);
  control.set_visible(design.visible);
  // The one flag drives both scroll bars.
  control.set_h_scroll_bar(design.scroll_bars);
  control.set_v_scroll_bar(design.scroll_bars);
  if (design.checked) control.set_checked(true);
}

}  // namespace tarvik
