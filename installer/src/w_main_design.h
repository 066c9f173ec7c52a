// w_main_design.h: the controls of the main window of each release, in the order
// the window makes them (its `control` array), with their design properties.
#pragma once

#include <array>

#include "control_design.h"

namespace tarvik {

extern const std::array<ControlDesign, 23> w_main_controls_720;
extern const std::array<ControlDesign, 20> w_main_controls_715;

// The width the main window of release 7.20 narrows to: the form without the log.
inline constexpr int kWidthWithoutLog = 3131;

}  // namespace tarvik
