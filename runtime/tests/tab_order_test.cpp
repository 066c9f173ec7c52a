// The tab sequence of a window: by tab order value, equal values in screen order.
#include "runvex/tab_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runvex {
namespace {

// One control to create: its name, tab order value and top-left position.
struct Placed {
  const char* name;
  int tab_order;
  int x;
  int y;
};

// A window whose controls are made in the order given.
class PlacedWindow : public Window {
 public:
  // Buttons are created in list order, all 100 by 80, so only position, tab order and creation
  // order can decide the sequence.
  explicit PlacedWindow(const std::vector<Placed>& controls) {
    for (const Placed& placed : controls) {
      CommandButton* button = control_create<CommandButton>(placed.name);
      button->set_geometry(placed.x, placed.y, 100, 80);
      button->set_tab_order(placed.tab_order);
    }
  }
  std::string_view class_name() const override { return "w_placed"; }
};

// Turns the sequence into names, so a failure prints readable names.
std::vector<std::string> names(const std::vector<Control*>& controls) {
  std::vector<std::string> result;
  for (const Control* control : controls) result.push_back(control->name());
  return result;
}

TEST(TabSequenceTest, ByValueThenTopToBottomThenLeftToRight) {
  struct Case {
    const char* what;
    std::vector<Placed> created;
    std::vector<std::string> sequence;
  };
  // Lower values come first; equal values go top to bottom, then left to right, then in creation
  // order; values of 0 or below are left out.
  const Case cases[] = {
      {"equal values: the upper first, whatever the creation order",
       {{"lower", 10, 0, 500}, {"upper", 10, 900, 100}},
       {"upper", "lower"}},
      {"equal values on one line: the left first",
       {{"right", 10, 2729, 1480}, {"left", 10, 2377, 1480}},
       {"left", "right"}},
      {"a lower value first, wherever it lies",
       {{"top_20", 20, 0, 0}, {"bottom_10", 10, 900, 900}, {"top_30", 30, 0, 0}},
       {"bottom_10", "top_20", "top_30"}},
      {"equal values at one place: creation order",
       {{"first", 10, 50, 50}, {"second", 10, 50, 50}},
       {"first", "second"}},
      {"tab order 0 or below: left out",
       {{"none", 0, 0, 0}, {"in", 10, 50, 50}, {"negative", -1, 0, 0}},
       {"in"}},
  };
  for (const Case& test : cases) {
    // Labels any failure with the case's description, since every case runs in one test.
    SCOPED_TRACE(test.what);
    PlacedWindow window(test.created);
    EXPECT_EQ(names(tab_sequence(window)), test.sequence);
  }
}

}  // namespace
}  // namespace runvex
