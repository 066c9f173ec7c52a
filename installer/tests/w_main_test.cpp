// w_main_test.cpp: the main window's form in both releases, the width step and
// the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/appearance.h"
#include "runvex/scripted_ui.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::Control;
using runvex::ScriptedUi;
using testing::InstallerTest;

// A control as the form must show it. A null text is not checked: wf_init fills it.
struct Expected {
  const char* name;
  const char* class_name;
  const char* text;
  // Position and size are compared exactly, in the form's own units. The two releases place the
  // same control differently, so each release has its own table rather than shared rows.
  int x, y, width, height;
  // Only face and size vary per control. Weight 400 and the GB2312 charset are fixed in the
  // comparison below, so every control must use them.
  const char* face;
  int size;
  // Labels, radio buttons, the banner and the status line expect 0. The test checks each value as
  // given and does not check that tab orders are distinct.
  int tab_order;
};

// This face name is shared by the field labels in both tables.
constexpr const char* kFang = "仿宋_GB2312";

// Rows are listed in the order window.control() returns them, because the test pairs table and
// window by index. This release has cb_3, the three radio buttons and gb_2, and has no sle_sqlpath
// or st_1, so the table holds 23 rows.
const std::vector<Expected> kForm720 = {
    {"cb_3", "commandbutton", "...", 2958, 816, 101, 84, "宋体", 9, 30},
    {"rb_3", "radiobutton", "连锁分部", 1646, 416, 407, 76, "宋体", 11, 0},
    {"rb_2", "radiobutton", "连锁总部", 914, 416, 407, 76, "宋体", 11, 0},
    {"rb_1", "radiobutton", "单店", 174, 416, 407, 76, "宋体", 11, 0},
    {"st_8", "statictext", "KantaraV720", 41, 112, 3045, 164, "隶书", 28, 0},
    {"st_7", "statictext", "", 27, 28, 3067, 312, "宋体", 11, 0},
    {"mle_1", "multilineedit", "none", 3154, 24, 1335, 1396, "宋体", 9, 20},
    {"st_info", "statictext", "", 27, 1328, 3067, 88, "宋体", 11, 0},
    {"cb_selectfile", "commandbutton", "...", 2958, 916, 101, 84, "宋体", 9, 20},
    {"sle_sqlserver", "singlelineedit", nullptr, 617, 604, 2437, 84, "宋体", 10, 10},
    {"sle_sqldbpath", "singlelineedit", nullptr, 617, 812, 2331, 84, "宋体", 10, 10},
    {"sle_sourcedb", "singlelineedit", nullptr, 617, 916, 2331, 84, "宋体", 10, 10},
    {"sle_sa", "singlelineedit", nullptr, 617, 1020, 2162, 84, "宋体", 10, 10},
    {"sle_password", "singlelineedit", nullptr, 617, 1124, 2162, 84, "宋体", 10, 10},
    {"st_6", "statictext", "密码：", 55, 1136, 594, 72, kFang, 10, 0},
    {"st_5", "statictext", "系统管理员：", 55, 1024, 594, 72, kFang, 10, 0},
    {"st_3", "statictext", "模板数据库文件：", 55, 928, 594, 72, kFang, 10, 0},
    {"st_2", "statictext", "软件数据安装路径：", 55, 824, 594, 72, kFang, 10, 0},
    {"st_4", "statictext", "服务器名称或IP：", 55, 616, 594, 72, kFang, 10, 0},
    {"cb_2", "commandbutton", "退出(&E)", 2729, 1480, 320, 100, "宋体", 9, 10},
    {"cb_1", "commandbutton", "安装(&I)", 2377, 1480, 320, 100, "宋体", 9, 10},
    {"gb_1", "groupbox", "", 27, 532, 3067, 768, "宋体", 11, 20},
    {"gb_2", "groupbox", "", 27, 352, 3067, 184, "宋体", 11, 30},
};

// The same ordering rule applies here. This release adds sle_sqlpath and its label st_1 and lacks
// the radio buttons, cb_3 and gb_2, giving 20 rows against 23.
const std::vector<Expected> kForm715 = {
    {"st_8", "statictext", "KantaraV7.15", 41, 112, 2171, 164, "隶书", 28, 0},
    {"st_7", "statictext", "", 27, 28, 2194, 312, "宋体", 11, 0},
    {"mle_1", "multilineedit", "none", 69, 76, 645, 712, "宋体", 9, 20},
    {"st_info", "statictext", "", 27, 1136, 2194, 88, "宋体", 11, 0},
    {"cb_selectfile", "commandbutton", "...", 1856, 724, 101, 84, "宋体", 9, 20},
    {"sle_sqlserver", "singlelineedit", nullptr, 955, 412, 1001, 84, "宋体", 10, 10},
    {"sle_sqlpath", "singlelineedit", nullptr, 955, 516, 1001, 84, "宋体", 10, 10},
    {"sle_sqldbpath", "singlelineedit", nullptr, 955, 620, 1001, 84, "宋体", 10, 10},
    {"sle_sourcedb", "singlelineedit", nullptr, 955, 724, 896, 84, "宋体", 10, 10},
    {"sle_sa", "singlelineedit", nullptr, 955, 828, 727, 84, "宋体", 10, 10},
    {"sle_password", "singlelineedit", nullptr, 955, 932, 727, 84, "宋体", 10, 10},
    {"st_6", "statictext", "密码：", 247, 944, 690, 72, kFang, 10, 0},
    {"st_5", "statictext", "系统管理员：", 247, 832, 690, 72, kFang, 10, 0},
    {"st_3", "statictext", "模板数据库文件：", 247, 736, 690, 72, kFang, 10, 0},
    {"st_2", "statictext", "系统数据安装路径：", 247, 632, 690, 72, kFang, 10, 0},
    {"st_1", "statictext", "SQL Server安装路径：", 247, 528, 690, 72, kFang, 10, 0},
    {"st_4", "statictext", "服务器名称或IP：", 247, 424, 690, 72, kFang, 10, 0},
    {"cb_2", "commandbutton", "退出(&E)", 1797, 1308, 320, 100, "宋体", 9, 10},
    {"cb_1", "commandbutton", "安装(&I)", 1445, 1308, 320, 100, "宋体", 9, 10},
    {"gb_1", "groupbox", "", 27, 340, 2194, 768, "宋体", 11, 20},
};

// The names of the controls that carry a state other than the class's default.
struct States {
  // Each list holds control names. A name in no list is expected to be visible, unchecked, not
  // masked and not display-only.
  std::vector<std::string> invisible;
  std::vector<std::string> checked;
  std::vector<std::string> password;
  std::vector<std::string> display_only;
};

struct FormCase {
  const char* label;
  // The release is passed to run_installer and supplies the expected window title through
  // display_name.
  const Release* release;
  const std::vector<Expected>* controls;
  // Only the height is fixed per release. The width depends on the application handle and is
  // checked by WidthTest.
  int height;
  States states;
};

// gtest prints a failing parameter with this, so a failure names the case by its label.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }

// InstallerTest supplies run_installer, and the parameter supplies the release and its table.
class FormTest : public InstallerTest, public ::testing::WithParamInterface<FormCase> {};

// This is a linear search, which is enough for lists of at most one or two names.
bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_P(FormTest, ShowsTheControlsOfTheRelease) {
  const FormCase& form = GetParam();
  ScriptedUi ui;
  // run_installer opens w_main for the release and runs the lambda while the window is open, so
  // every check sees the filled form.
  run_installer(*form.release, ui, [&](w_main& window) {
    EXPECT_EQ(window.height(), form.height);
    EXPECT_EQ(window.title(), std::string(form.release->display_name));
    EXPECT_EQ(window.window_type(), runvex::WindowType::response);
    EXPECT_TRUE(window.center());
    EXPECT_TRUE(window.title_bar());
    EXPECT_TRUE(window.control_menu());

    const std::vector<Control*>& controls = window.control();
    // This is an ASSERT rather than an EXPECT: the loop indexes both vectors with the same i, so a
    // count mismatch would read past the shorter one.
    ASSERT_EQ(controls.size(), form.controls->size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Control& c = *controls[i];
      const Expected& e = (*form.controls)[i];
      // Every failure inside this iteration is labelled with the control's name, which makes a bad
      // row easy to find.
      SCOPED_TRACE(e.name);
      EXPECT_EQ(c.name(), e.name);
      EXPECT_EQ(c.class_name(), e.class_name);
      // Fields whose text wf_init fills have a null text, so only their other properties are
      // compared.
      if (e.text) {
        EXPECT_EQ(c.text(), std::string(e.text));
      }
      EXPECT_EQ(c.x(), e.x);
      EXPECT_EQ(c.y(), e.y);
      EXPECT_EQ(c.width(), e.width);
      EXPECT_EQ(c.height(), e.height);
      // The whole font is compared as one value, so a wrong weight or charset fails even when face
      // and size match.
      EXPECT_EQ(c.font(), (runvex::Font{e.face, e.size, 400, runvex::kCharsetGb2312}));
      EXPECT_EQ(c.tab_order(), e.tab_order);
      // Visibility is the inverse of membership. In 7.15 mle_1 is listed, so it alone must report
      // false, and every other control must report true.
      EXPECT_EQ(c.visible(), !listed(form.states.invisible, e.name));
      EXPECT_EQ(c.checked(), listed(form.states.checked, e.name));
      EXPECT_EQ(c.password(), listed(form.states.password, e.name));
      EXPECT_EQ(c.display_only(), listed(form.states.display_only, e.name));
      // All controls start enabled in both releases; the state lists carry no entry for enabled.
      EXPECT_TRUE(c.enabled());
    }
    // The variables refer to the controls of the form, and only to those.
    EXPECT_EQ(window.cb_1, window.find_control("cb_1"));
    // For a control the release lacks, such as sle_sqlpath in 7.20 or rb_1 and cb_3 in 7.15, the
    // member must still equal what find_control returns. A member left pointing elsewhere fails
    // here.
    EXPECT_EQ(window.sle_sqlpath, window.find_control("sle_sqlpath"));
    EXPECT_EQ(window.rb_1, window.find_control("rb_1"));
    EXPECT_EQ(window.cb_3, window.find_control("cb_3"));
  });
  // After the run, w_main is the only window opened, so the form opens no dialog or second window
  // by itself.
  EXPECT_EQ(ui.windows_opened(), std::vector<std::string>{"w_main"});
}

INSTANTIATE_TEST_SUITE_P(
    Releases, FormTest,
    ::testing::Values(FormCase{"v720", &release_720, &kForm720, 1728,
                               States{{}, {"rb_1"}, {"sle_password"}, {}}},
                      FormCase{"v715", &release_715, &kForm715, 1536,
                               States{{"mle_1"}, {}, {"sle_password"}, {"sle_sqlpath"}}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Only 7.20 is checked here, so these colours are not asserted for 7.15.
TEST_F(InstallerTest, BannerAndStatusLineAreBlueOnLightBlue) {
  ScriptedUi ui;
  const runvex::Colour blue = runvex::Colour::rgb(0, 0, 255);
  const runvex::Colour light_blue = runvex::Colour::rgb(166, 202, 240);
  run_installer(release_720, ui, [&](w_main& window) {
    // The casts give the braced list a single element type, Control*, so the two members can be
    // iterated together.
    for (Control* c : {static_cast<Control*>(window.st_8), static_cast<Control*>(window.st_info)}) {
      // Streaming the name tells which of the two controls failed.
      EXPECT_EQ(c->text_colour(), blue) << c->name();
      EXPECT_EQ(c->background_colour(), light_blue) << c->name();
    }
    EXPECT_EQ(window.st_7->background_colour(), light_blue);
    // The entry field is white, which sets it apart from the light-blue texts.
    EXPECT_EQ(window.sle_sa->background_colour(), runvex::Colour::rgb(255, 255, 255));
    for (Control* c : {static_cast<Control*>(window.rb_1), static_cast<Control*>(window.gb_1),
                       static_cast<Control*>(window.gb_2)}) {
      EXPECT_EQ(c->text_colour(), blue) << c->name();
    }
    // The log field must offer both scroll bars.
    EXPECT_TRUE(window.mle_1->h_scroll_bar());
    EXPECT_TRUE(window.mle_1->v_scroll_bar());
  });
}

// The window narrows to hide the log exactly when the application has a handle
// other than 0; release 7.15 has no such step.
struct WidthCase {
  const char* label;
  const Release* release;
  // The handle is optional: the null case passes std::nullopt, which must behave like 0 rather
  // than like a handle.
  runvex::Long handle;
  // The window width expected after startup.
  int width;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.label; }

class WidthTest : public InstallerTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthTest, FollowsTheApplicationHandle) {
  const WidthCase& c = GetParam();
  ScriptedUi ui;
  // The -1 is never a valid width, so if the lambda never ran the comparison below fails.
  int width = -1;
  // The handle goes in as run_installer's fourth argument, before the window opens.
  run_installer(
      *c.release, ui, [&](w_main& window) { width = window.width(); }, c.handle);
  EXPECT_EQ(width, c.width);
}

// In 7.20, null and 0 both keep the full 4558. 4321 and also -1 narrow it to 3131, because the
// rule is "other than 0", not "positive". 7.15 stays at 2263 with a handle.
INSTANTIATE_TEST_SUITE_P(Handles, WidthTest,
                         ::testing::Values(WidthCase{"v720_null", &release_720, std::nullopt, 4558},
                                           WidthCase{"v720_zero", &release_720, 0, 4558},
                                           WidthCase{"v720_pid", &release_720, 4321, 3131},
                                           WidthCase{"v720_negative", &release_720, -1, 3131},
                                           WidthCase{"v715_pid", &release_715, 4321, 2263}),
                         [](const auto& param_info) {
                           // Each generated test is named after its label.
                           return std::string(param_info.param.label);
                         });

// The two "..." buttons, each with its dialog and its field.
struct Chooser {
  const char* label;
  // The name of the button to click and the name of the field it fills, both looked up with
  // find_control.
  const char* button;
  const char* field;
  // answer queues the dialog's reply before the click, and cancel queues a cancellation; neither
  // opens anything itself.
  void (*answer)(ScriptedUi&, const std::string&);
  void (*cancel)(ScriptedUi&);
};

void PrintTo(const Chooser& c, std::ostream* os) { *os << c.label; }

// cb_3 exists only in 7.20, which is why choose always runs release_720.
const Chooser kFolder{"folder", "cb_3", "sle_sqldbpath",
                      [](ScriptedUi& ui, const std::string& s) { ui.answer_folder_dialog(s); },
                      [](ScriptedUi& ui) { ui.cancel_folder_dialog(); }};
// The second argument to answer_file_open_dialog is a file name the tests never check. The field
// must receive the first argument, the full path.
const Chooser kFile{
    "file", "cb_selectfile", "sle_sourcedb",
    [](ScriptedUi& ui, const std::string& s) { ui.answer_file_open_dialog(s, "ignored.dat"); },
    [](ScriptedUi& ui) { ui.cancel_file_open_dialog(); }};

class ChooserTest : public InstallerTest, public ::testing::WithParamInterface<Chooser> {
 protected:
  // Disables the install button as a successful installation does, clicks the
  // chooser and reports the field and whether installing became possible again.
  struct After {
    // The field's text after the click, captured while the window is still open.
    runvex::String field;
    bool install_enabled;
  };
  // ui must be scripted before this call, because the click inside run_installer consumes the
  // queued dialog reply.
  After choose(ScriptedUi& ui) {
    After after{};
    run_installer(release_720, ui, [&](w_main& window) {
      Control& field = *window.find_control(GetParam().field);
      // Seeding "typed" lets a test tell an untouched field from one the chooser overwrote.
      field.set_text(std::string("typed"));
      window.cb_1->set_enabled(false);
      // EXPECT rather than ASSERT: a failed click is reported, but the field and button state are
      // still captured below.
      EXPECT_TRUE(ScriptedUi::click(*window.find_control(GetParam().button)));
      after = {field.text(), window.cb_1->enabled()};
    });
    return after;
  }
};

// A cancelled dialog must leave "typed" in the field and the install button still disabled.
TEST_P(ChooserTest, CancelledDialogChangesNothing) {
  ScriptedUi ui;
  GetParam().cancel(ui);
  After after = choose(ui);
  EXPECT_EQ(after.field, std::string("typed"));
  EXPECT_FALSE(after.install_enabled);
}

TEST_P(ChooserTest, FailedDialogChangesNothing) {
  ScriptedUi ui;
  // A dialog that fails must be handled exactly like a cancelled one.
  ui.fail_next_dialog();
  After after = choose(ui);
  EXPECT_EQ(after.field, std::string("typed"));
  EXPECT_FALSE(after.install_enabled);
}

TEST_P(ChooserTest, BlankChoiceChangesNothing) {
  // Both empty and whitespace-only replies count as blank. Each pass uses a fresh ui, so the
  // second reply is not queued behind an unused first one.
  for (const char* blank : {"", "   "}) {
    ScriptedUi ui;
    GetParam().answer(ui, blank);
    After after = choose(ui);
    EXPECT_EQ(after.field, std::string("typed")) << '"' << blank << '"';
    EXPECT_FALSE(after.install_enabled);
  }
}

TEST_P(ChooserTest, ChoiceIsKeptAsReturnedAndEnablesInstalling) {
  ScriptedUi ui;
  // The leading and trailing blanks show that a chosen path is stored untrimmed, even though an
  // all-blank reply is rejected. The non-ASCII, spaced directory must also pass through unchanged.
  GetParam().answer(ui, "  D:\\新 数据\\ ");
  After after = choose(ui);
  EXPECT_EQ(after.field, std::string("  D:\\新 数据\\ "));
  EXPECT_TRUE(after.install_enabled);
}

TEST_P(ChooserTest, DialogIsTitledSelectDatabaseFile) {
  ScriptedUi ui;
  GetParam().cancel(ui);
  choose(ui);
  // Each chooser records titles in its own list, so the list is picked by the case label.
  const auto& titles = std::string(GetParam().label) == "folder" ? ui.folder_dialog_titles()
                                                                 : ui.file_open_dialog_titles();
  // Exactly one entry means the click opened a single dialog. Both choosers use this title, even
  // the folder one.
  EXPECT_EQ(titles, std::vector<std::string>{"Select Database File"});
}

INSTANTIATE_TEST_SUITE_P(Choosers, ChooserTest, ::testing::Values(kFolder, kFile),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

// Only a chooser re-enables cb_1; typing the same fields by hand leaves it disabled.
TEST_F(InstallerTest, TypingDoesNotEnableInstalling) {
  ScriptedUi ui;
  run_installer(release_720, ui, [&](w_main& window) {
    window.cb_1->set_enabled(false);
    ScriptedUi::type(*window.sle_sqldbpath, "E:\\data");
    ScriptedUi::type(*window.sle_sourcedb, "E:\\zvcer446.dat");
    EXPECT_FALSE(window.cb_1->enabled());
  });
}

TEST_F(InstallerTest, ReleaseWithoutFolderButtonStillChoosesTheFile) {
  ScriptedUi ui;
  // The reply is scripted before run_installer, because the click inside the lambda consumes it.
  ui.answer_file_open_dialog("/srv/backup/esnba223.dat", "esnba223.dat");
  run_installer(release_715, ui, [&](w_main& window) {
    // 7.15 has no folder button, but the file chooser must still fill sle_sourcedb and re-enable
    // cb_1.
    EXPECT_EQ(window.cb_3, nullptr);
    window.cb_1->set_enabled(false);
    ASSERT_TRUE(ScriptedUi::click(*window.cb_selectfile));
    EXPECT_EQ(window.sle_sourcedb->text(), std::string("/srv/backup/esnba223.dat"));
    EXPECT_TRUE(window.cb_1->enabled());
  });
}

// The log starts as "none" and the status line starts empty; wf_connect_db appends to this log.
TEST_F(InstallerTest, LogStartsAsNone) {
  ScriptedUi ui;
  run_installer(release_720, ui, [&](w_main& window) {
    EXPECT_EQ(window.mle_1->text(), std::string("none"));
    EXPECT_EQ(window.st_info->text(), std::string());
  });
}

// Records which windows the program itself closed.
class ClosingUi : public ScriptedUi {
 public:
  // Records the window's class name, then delegates, so the window still closes as it would under
  // ScriptedUi.
  void close_window(runvex::Window& window) override {
    closed.emplace_back(window.class_name());
    ScriptedUi::close_window(window);
  }
  std::vector<std::string> closed;
};

TEST_F(InstallerTest, ExitClosesTheWindowAtOnce) {
  ClosingUi ui;
  std::vector<std::string> closed_by_click;
  int status = run_installer(release_720, ui, [&](w_main& window) {
    ASSERT_TRUE(ScriptedUi::click(*window.cb_2));
    // The snapshot is taken inside the lambda, so it shows the close happened during the click and
    // not at teardown.
    closed_by_click = ui.closed;
  });
  EXPECT_EQ(closed_by_click, std::vector<std::string>{"w_main"});
  // No close was refused and no message box appeared, so exiting asks for no confirmation.
  EXPECT_EQ(ui.refused_closes(), 0);
  EXPECT_TRUE(ui.message_boxes().empty());
  // The program's exit status after Exit must be 0.
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tarvik
