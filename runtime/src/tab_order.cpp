// The tab sequence: tab order values first, screen position for equal values.
#include "runvex/tab_order.h"

#include <algorithm>
#include <tuple>

namespace runvex {

std::vector<Control*> tab_sequence(const Window& window) {
  std::vector<Control*> sequence;
  for (Control* control : window.control()) {
    if (control->tab_order() > 0) sequence.push_back(control);
  }
  std::stable_sort(sequence.begin(), sequence.end(), [](const Control* a, const Control* b) {
    return std::tuple(a->tab_order(), a->y(), a->x()) < std::tuple(b->tab_order(), b->y(), b->x());
  });
  return sequence;
}

}  // namespace runvex
