// runvex/tab_order.h: the order in which Tab moves the focus through a window's
// controls, for the frontends.
#pragma once

#include <vector>

#include "runvex/control.h"
#include "runvex/window.h"

namespace runvex {

// The window's controls with a tab order value above 0, lowest value first.
// Controls with equal values follow each other as the user sees them: top to
// bottom, then left to right (by their top left corners); two at the same place
// keep their creation order.
std::vector<Control*> tab_sequence(const Window& window);

}  // namespace runvex
