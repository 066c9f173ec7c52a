// w_input_check_num_test.cpp: the confirmation dialog: its design, its placement,
// the code it draws, and the answer every way of typing and closing hands back.
#include "w_input_check_num.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "release.h"
#include "runvex/appearance.h"
#include "runvex/random.h"
#include "runvex/scripted_ui.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"

namespace tarvik {
namespace {

using runvex::ScriptedUi;

// Draws the queued numbers and records the seeds and bounds it is asked for.
class QueuedDraws : public runvex::RandomGenerator {
 public:
  // Each seed asked for is only recorded, never used, so a test can later compare the seeds of two
  // openings.
  void seed(std::uint32_t seed) override { seeds.push_back(seed); }
  // Returns the next queued number, or `upper` itself once the queue is empty, and logs every
  // bound; with draws {7}, a first call with 9999 returns 7 and a second returns 9999.
  std::int32_t draw(std::int32_t upper) override {
    bounds.push_back(upper);
    std::int32_t n = draws.empty() ? upper : draws.front();
    if (!draws.empty()) draws.pop_front();
    return n;
  }
  std::deque<std::int32_t> draws;
  std::vector<std::uint32_t> seeds;
  std::vector<std::int32_t> bounds;
};

// The exact text every mismatch box must carry; AnswerTest checks each recorded box against it,
// together with an empty title.
constexpr const char* kMismatch = "校验码输入不正确，请重新输入";

class InputCheckNumTest : public ::testing::Test {
 protected:
  // installed_ and random_ are built from ui_ and generator_, so those must be declared before
  // them, as they are. The answer is preset to "stale": a case that expects "" can then only pass
  // if the dialog itself wrote its answer on closing.
  InputCheckNumTest() : installed_(ui_), random_(generator_), application_(release_720) {
    application_.create();
    application_.message()->set_string_parm(std::string("stale"));
  }

  // Opens the dialog with `script` acting in it; returns the answer it left.
  runvex::String open(const std::function<void(w_input_check_num&)>& script) {
    // The script is registered before open_window so it runs in the opened dialog; the window is
    // cast to the dialog type, which is the only window this fixture opens.
    ui_.add_window_script(
        [&](runvex::Window& window) { script(static_cast<w_input_check_num&>(window)); });
    runvex::open_window(input_check_num_window, application_);
    // Once open_window returns, the dialog must be closed and its global pointer cleared again;
    // the answer is then read from the application's message string.
    EXPECT_EQ(input_check_num_window, nullptr);
    return application_.message()->string_parm();
  }

  ScriptedUi ui_;
  runvex::ScopedUi installed_;
  QueuedDraws generator_;
  runvex::ScopedRandomGenerator random_;
  tarvik_pos application_;
};

// One row of the design table: position and size in window units, the font's point size and
// weight, and the tab order; a null text skips the text check.
struct ExpectedControl {
  const char* name;
  const char* class_name;
  const char* text;
  int x, y, width, height;
  int size;
  int weight;
  int tab_order;
};

TEST_F(InputCheckNumTest, HasItsDesign) {
  const std::vector<ExpectedControl> expected = {
      {"cb_cancel", "commandbutton", "取消", 1001, 616, 402, 108, 9, 400, 20},
      {"cb_ok", "commandbutton", "确定", 265, 616, 402, 108, 9, 400, 20},
      {"st_1", "statictext", "警告, 已存在旧的数据库，您确定要删除原有数据重新安装吗?", 69, 152,
       1687, 76, 10, 400, 0},
      {"st_4", "statictext", nullptr, 942, 352, 439, 108, 20, 700, 0},
      {"sle_1", "singlelineedit", "", 494, 364, 402, 84, 9, 400, 10},
      {"st_5", "statictext", "校验码：", 233, 376, 247, 48, 9, 400, 0},
      {"gb_1", "groupbox", "", 27, 40, 1751, 552, 9, 400, 10},
  };
  open([&](w_input_check_num& w) {
    EXPECT_EQ(w.width(), 1829);
    EXPECT_EQ(w.height(), 832);
    EXPECT_FALSE(w.border());
    EXPECT_FALSE(w.title_bar());
    EXPECT_FALSE(w.control_menu());
    EXPECT_TRUE(w.center());
    EXPECT_EQ(w.icon(), "AppIcon!");
    EXPECT_EQ(w.window_type(), runvex::WindowType::response);
    EXPECT_EQ(w.is_ret, runvex::String(""));
    // Rows are matched by index, so the table follows the order control() returns, not the order
    // on screen.
    ASSERT_EQ(w.control().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const runvex::Control& c = *w.control()[i];
      const ExpectedControl& e = expected[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(c.name(), e.name);
      EXPECT_EQ(c.class_name(), e.class_name);
      if (e.text) {
        EXPECT_EQ(c.text(), runvex::String(e.text));
      }
      EXPECT_EQ(c.x(), e.x);
      EXPECT_EQ(c.y(), e.y);
      EXPECT_EQ(c.width(), e.width);
      EXPECT_EQ(c.height(), e.height);
      // Every control uses the same face and GB2312 charset; only size and weight differ, st_4
      // being the 20-point bold code.
      EXPECT_EQ(c.font(), (runvex::Font{"宋体", e.size, e.weight, runvex::kCharsetGb2312}));
      EXPECT_EQ(c.tab_order(), e.tab_order);
      // Only st_1, the warning, has a text colour set (pure red); any other control with a colour
      // fails.
      EXPECT_EQ(c.text_colour(), e.name == std::string("st_1")
                                     ? runvex::OptionalColour(runvex::Colour::rgb(255, 0, 0))
                                     : runvex::OptionalColour());
    }
    EXPECT_EQ(w.cb_ok, w.find_control("cb_ok"));
    EXPECT_EQ(w.sle_1, w.find_control("sle_1"));
    // While the dialog is open the global pointer names it; open() checks it is null again
    // afterwards.
    EXPECT_EQ(input_check_num_window, &w);
  });
}

// What a user does in the dialog: type into the entry (unless null), then click.
struct Step {
  const char* typed;
  bool ok;  // OK, else Cancel
};

struct AnswerCase {
  const char* label;
  // The number queued for the generator; st_4 shows it zero-padded to four digits, so 42 shows as
  // "0042".
  std::int32_t drawn;
  std::vector<Step> steps;
  const char* answer;
  // Also the number of times the focus must return to sle_1, one per box.
  int mismatches;  // boxes shown
};

// Lets gtest name each parameterised case by its label in test names and failure output.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class AnswerTest : public InputCheckNumTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, HandsBackTheAnswer) {
  const AnswerCase& c = GetParam();
  // One queued number is enough: each opening draws once, so `drawn` becomes the code.
  generator_.draws = {c.drawn};
  runvex::String answer = open([&](w_input_check_num& w) {
    const runvex::String shown = w.st_4->text();
    for (const Step& step : c.steps) {
      if (step.typed) ScriptedUi::type(*w.sle_1, step.typed);
      ScriptedUi::click(step.ok ? static_cast<runvex::Control&>(*w.cb_ok) : *w.cb_cancel);
      // is_ret stays "" while the dialog is open; after a mismatch the entry keeps what was typed
      // and the code is not redrawn.
      if (w.is_ret == runvex::String("")) {
        // Still open: the entry and the code are as they were.
        EXPECT_EQ(w.sle_1->text(), runvex::String(step.typed ? step.typed : ""));
        EXPECT_EQ(w.st_4->text(), shown);
      }
    }
  });
  EXPECT_EQ(answer, runvex::String(c.answer));
  // Each mismatch shows one untitled box and moves the focus back to sle_1; retries_without_limit
  // has four wrong tries before "9999", hence four boxes and four focus changes.
  ASSERT_EQ(ui_.message_boxes().size(), static_cast<std::size_t>(c.mismatches));
  for (const auto& box : ui_.message_boxes()) {
    EXPECT_EQ(box.title, "");
    EXPECT_EQ(box.text, kMismatch);
  }
  EXPECT_EQ(ui_.focus_changes(), std::vector<std::string>(c.mismatches, "sle_1"));
}

// Answers are "1" for a confirmed code, "0" for Cancel even with the right code typed, and "" when
// closed by neither button; the compare is exact, so "0042" confirms 42 but "42" and blank-padded
// entries do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerTest,
    ::testing::Values(
        AnswerCase{"right_code", 4321, {{"4321", true}}, "1", 0},
        AnswerCase{"leading_zeros_typed", 42, {{"0042", true}}, "1", 0},
        AnswerCase{"leading_zeros_left_out", 42, {{"42", true}}, "", 1},
        AnswerCase{"leading_blank", 4321, {{" 4321", true}}, "", 1},
        AnswerCase{"trailing_blank", 4321, {{"4321 ", true}}, "", 1},
        AnswerCase{"empty_entry", 4321, {{nullptr, true}}, "", 1},
        AnswerCase{"cancel", 4321, {{nullptr, false}}, "0", 0},
        AnswerCase{"cancel_with_the_right_code_typed", 4321, {{"4321", false}}, "0", 0},
        AnswerCase{"closed_another_way", 4321, {}, "", 0},
        AnswerCase{"wrong_then_cancel", 4321, {{"1234", true}, {nullptr, false}}, "0", 1},
        AnswerCase{"retries_without_limit",
                   9999,
                   {{"1", true}, {"999", true}, {"09999", true}, {"", true}, {"9999", true}},
                   "1",
                   4}));

TEST_F(InputCheckNumTest, EachOpeningDrawsAFourDigitCodeFromAClockSeed) {
  // Two openings take one number each: 7 shows as "0007", proving the padding, and both draws are
  // asked with bound 9999.
  generator_.draws = {7, 1234};
  std::vector<runvex::String> shown;
  for (int i = 0; i < 2; ++i) {
    open([&](w_input_check_num& w) { shown.push_back(w.st_4->text()); });
  }
  EXPECT_EQ(shown, (std::vector<runvex::String>{"0007", "1234"}));
  EXPECT_EQ(generator_.bounds, (std::vector<std::int32_t>{9999, 9999}));
  ASSERT_EQ(generator_.seeds.size(), 2u);
  // The two seeds must differ, so each opening seeds afresh instead of reusing one value.
  EXPECT_NE(generator_.seeds[0], generator_.seeds[1]);
}

struct PlacementCase {
  int screen_width, screen_height;  // pixels
  // The expected top-left corner of the dialog in window units.
  int x, y;                         // window units
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.screen_width << "x" << c.screen_height;
}

class PlacementTest : public InputCheckNumTest,
                      public ::testing::WithParamInterface<PlacementCase> {};

// 10 units left of the centre and 250 above it, cut toward zero (not down).
TEST_P(PlacementTest, StandsLeftOfAndAboveTheCentre) {
  // For 1024 × 768 px, 4608 × 3072 units: x = (4608 − 1829) / 2 − 10 = 1379.5, cut to 1379; y =
  // (3072 − 832) / 2 − 250 = 870. For 300 × 200 px, 1350 × 800 units: x = −249.5, cut toward zero
  // to −249, and y = −266.
  const PlacementCase& c = GetParam();
  ui_.set_environment({c.screen_width, c.screen_height});
  open([&](w_input_check_num& w) {
    EXPECT_EQ(w.x(), c.x);
    EXPECT_EQ(w.y(), c.y);
  });
}

// 1024 px is 4608 units across, 768 px 3072 down; 300 × 200 px is 1350 × 800.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
                         ::testing::Values(PlacementCase{1024, 768, 1379, 870},
                                           PlacementCase{1920, 1080, 3395, 1494},
                                           PlacementCase{300, 200, -249, -266}));

TEST_F(InputCheckNumTest, WithoutTheScreenItStaysAndDrawsNothing) {
  // The screen size is given with −1 as the second value; under this environment the dialog
  // neither moves nor draws a code.
  ui_.set_environment({1024, 768}, -1);
  open([&](w_input_check_num& w) {
    EXPECT_EQ(w.x(), 0);
    EXPECT_EQ(w.y(), 0);
    // "0000" is what st_4 holds when nothing was drawn, and typing it still confirms with "1".
    EXPECT_EQ(w.st_4->text(), runvex::String("0000"));
    // The placeholder is still a code that can be confirmed.
    ScriptedUi::type(*w.sle_1, "0000");
    ScriptedUi::click(*w.cb_ok);
  });
  // Neither seed() nor draw() was called: the generator was never touched.
  EXPECT_TRUE(generator_.seeds.empty());
  EXPECT_TRUE(generator_.bounds.empty());
  EXPECT_EQ(application_.message()->string_parm(), runvex::String("1"));
}

}  // namespace
}  // namespace tarvik
