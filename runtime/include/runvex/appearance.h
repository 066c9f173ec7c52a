// runvex/appearance.h: how a window or control looks: fonts, colours, alignment
// and border styles, as design properties of the model.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace runvex {

inline constexpr int kCharsetDefault = 1;
inline constexpr int kCharsetGb2312 = 134;
inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;

struct Font {
  std::string face;  // empty: the frontend's default face
  int size = 9;      // points
  int weight = kWeightNormal;
  int charset = kCharsetDefault;
  friend bool operator==(const Font&, const Font&) = default;
};

// Colours of the system's palette, which the frontend resolves to its own.
enum class SystemColour { window_background, window_text, button_face };

// A colour: red, green, blue, or one of the system's palette.
struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::optional<SystemColour> system;

  static Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, {}}; }
  static Colour of_system(SystemColour colour) { return {0, 0, 0, colour}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A property colour; empty keeps the default of the control's class.
using OptionalColour = std::optional<Colour>;

enum class Alignment { left, center, right };

enum class BorderStyle { none, box, lowered, raised };

}  // namespace runvex
