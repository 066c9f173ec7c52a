// Windows and controls: the control array, change notices, radio groups, and the
// lifecycle of a modal window driven through ScriptedUi.
#include "runvex/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runvex/scripted_ui.h"
#include "runvex/ui.h"

namespace runvex {
namespace {

using Log = std::vector<std::string>;

// Records every notice a window sends.
struct Recorder : ModelObserver {
  // One entry per control change, as the control's name and the property, in the order the notices
  // were sent.
  std::vector<std::pair<std::string, ControlProperty>> control_notices;
  std::vector<WindowProperty> window_notices;
  void control_changed(Control& c, ControlProperty p) override {
    control_notices.emplace_back(c.name(), p);
  }
  void window_changed(Window&, WindowProperty p) override { window_notices.push_back(p); }
};

// A control whose events write into the test's log.
struct LoggingButton : CommandButton {
  Log* log = nullptr;
  std::function<void(LoggingButton&)> on_click;
  // Logs before running the test's body, so the click shows in the log even if the body fails.
  void clicked() override {
    if (log) log->push_back("clicked " + name());
    if (on_click) on_click(*this);
  }
  // The control's destructor event; its log line shows when the window frees its controls.
  void destructor() override {
    if (log) log->push_back("destructor " + name());
  }
};

// A window whose events write into the test's log; each event may be given a body.
class TestWindow : public Window {
 public:
  // The log is held by reference, so it must outlive the window: the destructor writes to it last.
  explicit TestWindow(Log& log) : log_(log) {}
  ~TestWindow() override { log_.push_back("deleted"); }
  std::string_view class_name() const override { return "w_test"; }

  // Builds the controls in a fixed order (cb_ok, st_1, sle_1) that the control array keeps. The
  // 1829 × 832 size is the one the centring test uses.
  void create() override {
    log_.push_back("create");
    set_geometry(0, 0, 1829, 832);
    cb_ok = control_create<LoggingButton>("cb_ok");
    cb_ok->log = &log_;
    st_1 = control_create<StaticText>("st_1");
    sle_1 = control_create<SingleLineEdit>("sle_1");
    // Runs after the controls exist, so a test body can hook cb_ok's click.
    if (on_create) on_create(*this);
  }
  void destroy() override { log_.push_back("destroy"); }
  void open() override {
    log_.push_back("open");
    if (on_open) on_open(*this);
  }
  // The return value decides the close: 1 refuses it, 0 allows it.
  Long closequery() override {
    log_.push_back("closequery");
    return refuse ? Long(1) : Long(0);
  }

  LoggingButton* cb_ok = nullptr;
  StaticText* st_1 = nullptr;
  SingleLineEdit* sle_1 = nullptr;
  std::function<void(TestWindow&)> on_create;
  std::function<void(TestWindow&)> on_open;
  bool refuse = false;

 private:
  Log& log_;
};

class ModelTest : public ::testing::Test {
 protected:
  // The recorder is added only after create, so it records only changes the test makes.
  ModelTest() {
    window.create();
    window.add_observer(&recorder);
  }
  Log log;
  // Declared after log, so log still exists when the window's destructor writes "deleted".
  TestWindow window{log};
  Recorder recorder;
};

TEST_F(ModelTest, ControlArrayHoldsChildrenInCreationOrder) {
  std::vector<std::string> names;
  for (Control* c : window.control()) {
    names.push_back(c->name());
    EXPECT_EQ(c->parent(), &window);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"cb_ok", "st_1", "sle_1"}));
  EXPECT_EQ(window.cb_ok->class_name(), "commandbutton");
  EXPECT_EQ(window.st_1->class_name(), "statictext");
  EXPECT_EQ(window.find_control("sle_1"), window.sle_1);

  // control_destroy runs the control's destructor event, removes the control from the array and
  // returns true. It answers false for another window's control or for nullptr.
  EXPECT_TRUE(window.control_destroy(window.cb_ok));
  EXPECT_EQ(log.back(), "destructor cb_ok");
  EXPECT_EQ(window.control().front(), window.st_1);
  Log other_log;
  TestWindow other(other_log);
  other.create();
  EXPECT_FALSE(window.control_destroy(other.st_1));  // not this window's
  EXPECT_FALSE(window.control_destroy(nullptr));
}

TEST_F(ModelTest, EachSetterAnnouncesItsOwnProperty) {
  struct Case {
    std::function<void(Control&)> set;
    ControlProperty expected;
  };
  const Case cases[] = {
      {[](Control& c) { c.set_x(10); }, ControlProperty::x},
      {[](Control& c) { c.set_y(10); }, ControlProperty::y},
      {[](Control& c) { c.set_width(10); }, ControlProperty::width},
      {[](Control& c) { c.set_height(10); }, ControlProperty::height},
      {[](Control& c) { c.set_text("校验码"); }, ControlProperty::text},
      {[](Control& c) {
         c.set_font({"宋体", 9, kWeightNormal, kCharsetGb2312});
       },
       ControlProperty::font},
      {[](Control& c) { c.set_text_colour(Colour::rgb(0, 0, 255)); }, ControlProperty::text_colour},
      {[](Control& c) { c.set_background_colour(Colour::of_system(SystemColour::button_face)); },
       ControlProperty::background_colour},
      {[](Control& c) { c.set_enabled(false); }, ControlProperty::enabled},
      {[](Control& c) { c.set_visible(false); }, ControlProperty::visible},
      {[](Control& c) { c.set_checked(true); }, ControlProperty::checked},
      {[](Control& c) { c.set_tab_order(10); }, ControlProperty::tab_order},
      {[](Control& c) { c.set_password(true); }, ControlProperty::password},
      {[](Control& c) { c.set_display_only(true); }, ControlProperty::display_only},
      {[](Control& c) { c.set_border(BorderStyle::box); }, ControlProperty::border},
      {[](Control& c) { c.set_h_scroll_bar(true); }, ControlProperty::h_scroll_bar},
      {[](Control& c) { c.set_v_scroll_bar(true); }, ControlProperty::v_scroll_bar},
      {[](Control& c) { c.set_alignment(Alignment::center); }, ControlProperty::alignment},
      {[](Control& c) { c.set_name("st_x"); }, ControlProperty::name},
  };
  // Each case uses a fresh window, so every property starts at its initial value and the first set
  // is a real change.
  for (const Case& test : cases) {
    Log scratch;
    TestWindow fresh(scratch);
    fresh.create();
    Recorder seen;
    fresh.add_observer(&seen);
    test.set(*fresh.st_1);
    ASSERT_EQ(seen.control_notices.size(), 1u) << static_cast<int>(test.expected);
    EXPECT_EQ(seen.control_notices[0].second, test.expected);
    // Setting the same value a second time sends no notice.
    test.set(*fresh.st_1);  // the same value again changes nothing
    EXPECT_EQ(seen.control_notices.size(), 1u) << static_cast<int>(test.expected);
  }
}

TEST_F(ModelTest, WindowChangesAndRemovedObserversAreNotTold) {
  // Window setters notify observers too, with one notice per property change.
  window.set_title("KantaraV720");
  window.set_width(3131);
  EXPECT_EQ(recorder.window_notices,
            (std::vector<WindowProperty>{WindowProperty::title, WindowProperty::width}));
  // After removal, neither window changes nor control changes reach the recorder.
  window.remove_observer(&recorder);
  window.set_width(4558);
  window.st_1->set_text("x");
  EXPECT_EQ(recorder.window_notices.size(), 2u);
  EXPECT_TRUE(recorder.control_notices.empty());
}

TEST_F(ModelTest, ClosingAWindowThatIsNotOpenAsksNothing) {
  // close_window on a window that is not open returns -1 without running closequery, so the log
  // holds only create.
  EXPECT_EQ(close_window(window), -1);
  EXPECT_EQ(log, (Log{"create"}));
}

TEST(RadioGroupTest, CheckingOneUnchecksTheOthersOfItsWindowOnly) {
  Log log;
  TestWindow window(log), other(log);
  window.create();
  other.create();
  // Three radio buttons in one window form a group. The rb_1 of the other window shares a name but
  // not the group.
  RadioButton* rb_3 = window.control_create<RadioButton>("rb_3");
  RadioButton* rb_2 = window.control_create<RadioButton>("rb_2");
  RadioButton* rb_1 = window.control_create<RadioButton>("rb_1");
  RadioButton* elsewhere = other.control_create<RadioButton>("rb_1");
  elsewhere->set_checked(true);
  // This check happens before the recorder is added, so it is not among the notices.
  rb_1->set_checked(true);

  Recorder recorder;
  window.add_observer(&recorder);
  // Checking rb_2 is announced first, then the unchecking of rb_1. rb_3 was already unchecked, so
  // it is not announced.
  rb_2->set_checked(true);
  EXPECT_FALSE(rb_1->checked());
  EXPECT_TRUE(rb_2->checked());
  EXPECT_FALSE(rb_3->checked());
  EXPECT_TRUE(elsewhere->checked());
  using Notice = std::pair<std::string, ControlProperty>;
  EXPECT_EQ(recorder.control_notices, (std::vector<Notice>{{"rb_2", ControlProperty::checked},
                                                           {"rb_1", ControlProperty::checked}}));

  // A user's click checks too; unchecking leaves the others as they are.
  ScriptedUi::click(*rb_3);
  EXPECT_TRUE(rb_3->checked());
  EXPECT_FALSE(rb_2->checked());
  // Unchecking one button checks no other, so the group can end with none checked.
  rb_3->set_checked(false);
  EXPECT_FALSE(rb_1->checked() || rb_2->checked() || rb_3->checked());
}

// A control created outside any window.
TEST(MissingParentTest, ControlWithoutWindowRaises20543WhenItUsesItsParent) {
  Ref<CommandButton> orphan = create<CommandButton>();
  std::string failure;
  // protected_call catches the failure, returns false and fills in the description of
  // missing_parent.
  EXPECT_FALSE(protected_call([&] { (void)orphan->parent(); }, &failure));
  EXPECT_EQ(failure, describe(RuntimeError::missing_parent));
  try {
    (void)orphan->parent();
    FAIL();
  } catch (const RoutineFailed& e) {
    // The RoutineFailed for missing_parent carries the code 20543.
    EXPECT_EQ(e.code(), 20543);
  }

  // Handled: the routine goes on with no parent.
  ScopedErrorHandler handler(
      [](RuntimeError code) { return code == RuntimeError::missing_parent; });
  // With the handler answering true, parent returns nullptr and set_focus returns -1 instead of
  // raising.
  EXPECT_EQ(orphan->parent(), nullptr);
  EXPECT_EQ(orphan->set_focus(), -1);
}

class OpenWindowTest : public ::testing::Test {
 protected:
  // Opens a TestWindow through the window variable; `setup` prepares it first.
  void open(const std::function<void(TestWindow&)>& setup = nullptr) {
    // Prepared runs setup in its constructor, so hooks such as on_create and on_open are in place
    // before the window's events run.
    struct Prepared : TestWindow {
      Prepared(Log& log, const std::function<void(TestWindow&)>& setup) : TestWindow(log) {
        if (setup) setup(*this);
      }
    };
    Prepared* variable = nullptr;
    // open_window builds the window from log and setup, runs its events and its modal run, and
    // frees it before returning. The variable points to the window only meanwhile.
    open_window(variable, log, setup);
    EXPECT_EQ(variable, nullptr);  // the variable does not outlive the window
  }

  Log log;
  // The ScopedUi after it installs ui for the fixture's lifetime. Scripts added to ui run in turn
  // as the modal run of each opened window.
  ScriptedUi ui;
  ScopedUi installed{ui};
};

TEST_F(OpenWindowTest, EventsRunCreateOpenClosequeryDestroyThenTheWindowIsFreed) {
  // The script is the modal run: the window is open while it runs, and closequery and destroy
  // follow when it returns.
  ui.add_window_script([&](Window& w) {
    log.push_back("modal");
    EXPECT_TRUE(w.is_open());
    ScriptedUi::type(*w.find_control("sle_1"), "1234");
    EXPECT_EQ(w.find_control("sle_1")->text(), "1234");
  });
  open();
  EXPECT_EQ(log, (Log{"create", "open", "modal", "closequery", "destroy", "destructor cb_ok",
                      "deleted"}));
  // windows_opened lists the class_name of each window that reached its modal run.
  EXPECT_EQ(ui.windows_opened(), (std::vector<std::string>{"w_test"}));
}

TEST_F(OpenWindowTest, CloseWindowFromAButtonRunsClosequeryOnce) {
  ui.add_window_script([](Window& w) { ScriptedUi::click(*w.find_control("cb_ok")); });
  open([&](TestWindow& w) {
    w.on_create = [](TestWindow& self) {
      // Inside an event, close_window returns 1 when closequery agrees. closequery runs at once,
      // and the end of the modal run does not ask again.
      self.cb_ok->on_click = [](LoggingButton& b) { EXPECT_EQ(close_window(*b.parent()), 1); };
    };
  });
  EXPECT_EQ(log, (Log{"create", "open", "clicked cb_ok", "closequery", "destroy",
                      "destructor cb_ok", "deleted"}));
  EXPECT_EQ(ui.refused_closes(), 0);
}

TEST_F(OpenWindowTest, RefusingClosequeryKeepsTheWindowOpen) {
  ui.add_window_script([&](Window& w) {
    auto& window = static_cast<TestWindow&>(w);
    window.refuse = true;
    // With closequery refusing, close_window returns 0 and the window stays open; request_close
    // reports the same refusal as false.
    EXPECT_EQ(close_window(w), 0);
    EXPECT_TRUE(w.is_open());
    EXPECT_FALSE(request_close(w));
    window.refuse = false;
    EXPECT_TRUE(request_close(w));  // e.g. the title bar's close command
  });
  open();
  // Three closequery calls: from close_window, from the refused request_close and from the
  // accepted one. The end of the script then asks no more.
  EXPECT_EQ(log, (Log{"create", "open", "closequery", "closequery", "closequery", "destroy",
                      "destructor cb_ok", "deleted"}));
  // Refused to the end: the test double closes it anyway and counts it.
  ui.add_window_script([](Window& w) { static_cast<TestWindow&>(w).refuse = true; });
  open();
  // The second open is refused to the end and counted once.
  EXPECT_EQ(ui.refused_closes(), 1);
}

TEST_F(OpenWindowTest, AFailingEventEndsOnlyThatEvent) {
  ui.add_window_script([&](Window& w) {
    EXPECT_TRUE(ScriptedUi::click(*w.find_control("cb_ok")));
    log.push_back("after click");
  });
  open([&](TestWindow& w) {
    w.on_open = [&](TestWindow&) {
      // The runtime error ends only the open event. "not reached" never appears, and the window
      // goes on to its modal run.
      raise_runtime_error(RuntimeError::division_by_zero);
      log.push_back("not reached");
    };
    w.on_create = [](TestWindow& self) {
      // The failing click returns control to the script: click still returns true, and the script
      // continues.
      self.cb_ok->on_click = [](LoggingButton&) { throw RoutineFailed("failed call"); };
    };
  });
  EXPECT_EQ(log, (Log{"create", "open", "clicked cb_ok", "after click", "closequery", "destroy",
                      "destructor cb_ok", "deleted"}));
}

TEST_F(OpenWindowTest, AWindowThatCannotOpenFailsTheOpener) {
  // Its controls could not be made.
  EXPECT_THROW(open([](TestWindow& w) {
                 w.on_create = [](TestWindow&) { throw RoutineFailed("no control"); };
               }),
               RoutineFailed);
  // When create fails, open and the modal run are skipped. Destroy and the controls' destructor
  // events still run before the window is freed, and the failure reaches the opener.
  EXPECT_EQ(log, (Log{"create", "destroy", "destructor cb_ok", "deleted"}));
  // The frontend cannot show it.
  log.clear();
  // refuse_windows makes the frontend unable to show the window. The open event has already run by
  // then, as the log shows.
  ui.refuse_windows(true);
  EXPECT_THROW(open(), RoutineFailed);
  EXPECT_EQ(log, (Log{"create", "open", "destroy", "destructor cb_ok", "deleted"}));
}

// The frontend runs out of memory while it reads the screen to centre the window, or
// while it builds the widgets in its modal run: the exception reaches the opener, and
// the window is still freed with its destroy event and its variable unbound.
TEST_F(OpenWindowTest, AnExceptionFromTheFrontendStillFreesTheWindow) {
  // Throws bad_alloc from get_environment when asked, as if the frontend failed while reading the
  // screen size for centring.
  struct FailingUi : ScriptedUi {
    bool environment_fails = false;
    int get_environment(Environment& environment) override {
      if (environment_fails) throw std::bad_alloc();
      return ScriptedUi::get_environment(environment);
    }
  };
  struct CentredWindow : TestWindow {
    // Centring makes open_window read the environment, which is where the first case throws.
    explicit CentredWindow(Log& events) : TestWindow(events) { set_center(true); }
  };
  struct Case {
    const char* what;
    bool environment_fails;
    bool modal_run_fails;
    Log log;
  };
  const Case cases[] = {
      {"centring", true, false, {"create", "destroy", "destructor cb_ok", "deleted"}},
      {"modal run", false, true, {"create", "open", "destroy", "destructor cb_ok", "deleted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    FailingUi failing;
    ScopedUi installed_failing(failing);
    failing.environment_fails = c.environment_fails;
    if (c.modal_run_fails) failing.add_window_script([](Window&) { throw std::bad_alloc(); });
    CentredWindow* variable = nullptr;
    // bad_alloc passes through open_window as bad_alloc, not as RoutineFailed.
    EXPECT_THROW(open_window(variable, log), std::bad_alloc);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(OpenWindowTest, ClosedDuringOpenItNeverRunsModally) {
  // close_window during open runs closequery at once. The window never reaches a modal run, so
  // windows_opened stays empty.
  open([](TestWindow& w) { w.on_open = [](TestWindow& self) { close_window(self); }; });
  EXPECT_TRUE(ui.windows_opened().empty());
  EXPECT_EQ(log, (Log{"create", "open", "closequery", "destroy", "destructor cb_ok", "deleted"}));
}

TEST_F(OpenWindowTest, CentredAtTheSizeItAppearsWithUnlessOpenPlacedIt) {
  // 1024 px = 4608 units across, 768 px = 3072 units down; the window 1829 × 832.
  constexpr int kCentreX = (4608 - 1829) / 2;
  constexpr int kCentreY = (3072 - 832) / 2;
  struct Case {
    const char* what;
    std::function<void(TestWindow&)> on_open;
    int x;
    int y;
  };
  // Size changes made in open are used when centring: width 1000 gives x = (4608 - 1000) / 2 =
  // 1804. Setting a coordinate in open counts as placing the window, and a placed coordinate is
  // kept.
  const Case cases[] = {
      {"as designed", nullptr, kCentreX, kCentreY},
      {"narrowed by open", [](TestWindow& w) { w.set_width(1000); }, (4608 - 1000) / 2, kCentreY},
      {"resized by open", [](TestWindow& w) { w.set_height(432); }, kCentreX, (3072 - 432) / 2},
      {"placed by open", [](TestWindow& w) { w.set_y(7); }, kCentreX, 7},
      // Placed where the runtime had put it, then narrowed: it stays.
      {"placed, then narrowed",
       [](TestWindow& w) {
         // Inside open, x already holds the centred 1389. Setting it, even to the same value,
         // counts as placing, so the later narrowing leaves x at 1389 rather than 1804.
         w.set_x(w.x());
         w.set_width(1000);
       },
       kCentreX, kCentreY},
  };
  // A 1024 × 768 screen, which the unit counts above assume.
  ui.set_environment({1024, 768});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    int x = -1, y = -1;
    ui.add_window_script([&](Window& w) {
      x = w.x();
      y = w.y();
    });
    open([&](TestWindow& w) {
      w.set_center(true);
      w.on_open = test.on_open;
    });
    EXPECT_EQ(x, test.x);
    EXPECT_EQ(y, test.y);
  }
}

TEST_F(OpenWindowTest, AWindowNotCentredStaysWhereItsScriptsPutIt) {
  int x = -1;
  ui.add_window_script([&](Window& w) { x = w.x(); });
  open([](TestWindow& w) { w.on_open = [](TestWindow& self) { self.set_width(1000); }; });
  // Without centring, the width change in open leaves x at the 0 set by create.
  EXPECT_EQ(x, 0);
}

TEST_F(OpenWindowTest, NestedWindowsTakeTheNextScript) {
  // Scripts run in the order they were added. The first serves the outer window, whose click opens
  // an inner window that takes the second.
  ui.add_window_script([](Window& w) { ScriptedUi::click(*w.find_control("cb_ok")); });
  ui.add_window_script([&](Window&) { log.push_back("inner modal"); });
  open([&](TestWindow& w) {
    w.on_create = [&](TestWindow& self) {
      self.cb_ok->on_click = [&](LoggingButton&) {
        TestWindow* inner = nullptr;
        open_window(inner, log);
        log.push_back("inner returned");
      };
    };
  });
  EXPECT_EQ(ui.windows_opened(), (std::vector<std::string>{"w_test", "w_test"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "inner modal"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "inner returned"), log.end());
}

// With no UI installed, open_window fails and the window is only constructed and freed. "deleted"
// is the only log entry, and none of its events run.
TEST(OpenWindowWithoutUiTest, FailsTheOpener) {
  ASSERT_EQ(current_ui(), nullptr);
  Log log;
  TestWindow* variable = nullptr;
  EXPECT_THROW(open_window(variable, log), RoutineFailed);
  EXPECT_EQ(variable, nullptr);
  EXPECT_EQ(log, (Log{"deleted"}));
}

}  // namespace
}  // namespace runvex
