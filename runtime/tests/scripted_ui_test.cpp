// The dialog, message box, pointer and focus operations through the installed
// frontend (ScriptedUi), and their behaviour with no frontend.
#include "runvex/scripted_ui.h"

#include <gtest/gtest.h>

#include "runvex/ui.h"

namespace runvex {
namespace {

// The fixture installs a fresh ScriptedUi for each test; installed is declared after ui, so it is
// built after ui and destroyed before it, and swapping the two would hand ScopedUi a ui that is
// not yet constructed.
class ScriptedUiTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUi installed{ui};
};

TEST_F(ScriptedUiTest, FolderDialogWritesOnlyWhenChosen) {
  // Answers are queued: the first folder dialog gets the chosen folder, the second gets a cancel.
  ui.answer_folder_dialog(" D:\\data ");
  ui.cancel_folder_dialog();
  String folder = "";
  // A chosen folder gives 1 and is written into folder exactly as queued.
  EXPECT_EQ(folder_dialog("Select Database File", folder), 1);
  EXPECT_EQ(folder, " D:\\data ");  // as chosen, untrimmed
  // A cancel gives 0 and leaves folder holding the earlier choice.
  EXPECT_EQ(folder_dialog("Select Database File", folder), 0);
  EXPECT_EQ(folder, " D:\\data ");
  // The failure applies to the next dialog only, giving -1 without touching folder.
  ui.fail_next_dialog();
  EXPECT_EQ(folder_dialog("Select Database File", folder), -1);
  EXPECT_EQ(folder_dialog("Select Database File", folder), 0);  // nothing queued: cancelled
  EXPECT_EQ(folder, " D:\\data ");
  // Every call with a title is recorded, whether it was answered, cancelled, failed or found the
  // queue empty: 1 + 1 + 1 + 1 = 4.
  EXPECT_EQ(ui.folder_dialog_titles().size(), 4u);
  // The count staying at 4 shows that a null title returns -1 before anything is recorded.
  EXPECT_EQ(folder_dialog(std::nullopt, folder), -1);  // a null title shows nothing
  EXPECT_EQ(ui.folder_dialog_titles().size(), 4u);
}

TEST_F(ScriptedUiTest, FileOpenDialogWritesPathAndNameOnlyWhenChosen) {
  ui.answer_file_open_dialog("/srv/backup/模板.bak", "模板.bak");
  ui.cancel_file_open_dialog();
  String path = "", file = "";
  EXPECT_EQ(file_open_dialog("Select Database File", path, file), 1);
  EXPECT_EQ(path, "/srv/backup/模板.bak");
  EXPECT_EQ(file, "模板.bak");
  EXPECT_EQ(file_open_dialog("Select Database File", path, file), 0);
  EXPECT_EQ(path, "/srv/backup/模板.bak");
  EXPECT_EQ(file, "模板.bak");
  // Titles are recorded in call order, one for the chosen call and one for the cancelled one.
  EXPECT_EQ(ui.file_open_dialog_titles(),
            (std::vector<std::string>{"Select Database File", "Select Database File"}));
}

TEST_F(ScriptedUiTest, MessageBoxesAreRecordedAndAnsweredInOrder) {
  // Only one answer is queued, so only the first box gets 2 and the second falls back to 1.
  ui.answer_message_box(2);
  // MessageIcon{1} and MessageButtons{1} are checked below to equal information and ok_cancel.
  EXPECT_EQ(show_message_box_ex("SizeOf error", "Type is not supported", MessageIcon{1},
                                MessageButtons{1}),
            2);
  // A null title is recorded as an empty string, and the box takes the default icon and buttons.
  EXPECT_EQ(show_message_box(std::nullopt, "校验码输入不正确，请重新输入"), 1);
  ASSERT_EQ(ui.message_boxes().size(), 2u);
  const auto& first = ui.message_boxes()[0];
  EXPECT_EQ(first.title, "SizeOf error");
  EXPECT_EQ(first.icon, MessageIcon::information);
  EXPECT_EQ(first.buttons, MessageButtons::ok_cancel);
  const auto& second = ui.message_boxes()[1];
  EXPECT_EQ(second.title, "");
  EXPECT_EQ(second.text, "校验码输入不正确，请重新输入");
  EXPECT_EQ(second.icon, kDefaultMessageIcon);
  EXPECT_EQ(second.buttons, kDefaultMessageButtons);
}

TEST_F(ScriptedUiTest, PointerFocusAndEnvironment) {
  // Each pointer change is recorded in call order.
  set_mouse_pointer(MousePointer::hourglass);
  set_mouse_pointer(MousePointer::arrow);
  EXPECT_EQ(ui.pointer_changes(),
            (std::vector<MousePointer>{MousePointer::hourglass, MousePointer::arrow}));

  struct Dialog : Window {
    std::string_view class_name() const override { return "w_dialog"; }
  } dialog;
  // The control's name, "sle_1", is what focus_changes records.
  SingleLineEdit* sle_1 = dialog.control_create<SingleLineEdit>("sle_1");
  EXPECT_EQ(sle_1->set_focus(), 1);
  EXPECT_EQ(ui.focus_changes(), (std::vector<std::string>{"sle_1"}));

  Environment environment;
  // The screen size set here is what get_environment copies out and what pixels_to_units scales
  // from.
  ui.set_environment({1920, 1080});
  EXPECT_EQ(get_environment(environment), 1);
  EXPECT_EQ(environment.screen_width, 1920);
  // 1920 pixels give 8640 units, 4.5 per pixel across; 1080 give 4320, 4 per pixel down.
  EXPECT_EQ(pixels_to_units(1920, Direction::horizontal), 8640);
  EXPECT_EQ(pixels_to_units(1080, Direction::vertical), 4320);
  // The second argument -1 makes get_environment fail, and environment keeps the values from the
  // previous call.
  ui.set_environment({}, -1);
  EXPECT_EQ(get_environment(environment), -1);
  EXPECT_EQ(environment.screen_height, 1080);  // left as it was
}

TEST_F(ScriptedUiTest, DisabledOrHiddenControlsCannotBeClicked) {
  struct Counting : CommandButton {
    int clicks = 0;
    void clicked() override { ++clicks; }
  };
  struct Dialog : Window {
    std::string_view class_name() const override { return "w_dialog"; }
  } dialog;
  Counting* cb_1 = dialog.control_create<Counting>("cb_1");
  cb_1->set_enabled(false);
  // A disabled control refuses the click and clicked() is not run.
  EXPECT_FALSE(ScriptedUi::click(*cb_1));
  cb_1->set_enabled(true);
  cb_1->set_visible(false);
  EXPECT_FALSE(ScriptedUi::click(*cb_1));
  cb_1->set_visible(true);
  // Only this third click reaches clicked(), so clicks ends at 1.
  EXPECT_TRUE(ScriptedUi::click(*cb_1));
  EXPECT_EQ(cb_1->clicks, 1);
}

// No fixture here, so no frontend is installed; the assertion stops the test if one is still in
// place.
TEST(NoUiTest, DialogsReportAnErrorAndLeaveTheArgumentsAlone) {
  ASSERT_EQ(current_ui(), nullptr);
  String folder = "keep", path = "p", file = "f";
  EXPECT_EQ(folder_dialog("t", folder), -1);
  EXPECT_EQ(file_open_dialog("t", path, file), -1);
  EXPECT_EQ(folder, "keep");
  EXPECT_EQ(path, "p");
  EXPECT_EQ(file, "f");
  Environment environment;
  EXPECT_EQ(get_environment(environment), -1);
  // With no frontend the same ratios hold: 1013 × 4.5 = 4558.5 rounds to 4559, and 432 × 4 = 1728.
  EXPECT_EQ(pixels_to_units(1013, Direction::horizontal), 4559);
  EXPECT_EQ(pixels_to_units(432, Direction::vertical), 1728);
  // Without a frontend the box still returns, answered with its first button.
  EXPECT_EQ(show_message_box("t", "text"), 1);
}

}  // namespace
}  // namespace runvex
