// runvex/units.h: the one conversion between window units and screen pixels.
//
// Window units follow the system font: about 4.5 units per pixel across and 4
// down, so a window 4558 × 1728 units is about 1013 × 432 pixels.
#pragma once

#include <cmath>

namespace runvex {

enum class Direction { horizontal, vertical };

inline constexpr double kUnitsPerPixelAcross = 4.5;
inline constexpr double kUnitsPerPixelDown = 4.0;

inline double units_per_pixel(Direction direction) {
  return direction == Direction::horizontal ? kUnitsPerPixelAcross : kUnitsPerPixelDown;
}

// Rounded to the nearest whole unit or pixel.
inline int units_from_pixels(int pixels, Direction direction) {
  return static_cast<int>(std::lround(pixels * units_per_pixel(direction)));
}
inline int pixels_from_units(int units, Direction direction) {
  return static_cast<int>(std::lround(units / units_per_pixel(direction)));
}

}  // namespace runvex
