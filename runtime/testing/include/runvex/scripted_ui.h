// runvex/scripted_ui.h: a frontend for tests. It answers message boxes and
// dialogs from queued answers, records what the program showed, and runs a
// script when a modal window opens so a test can type and click in it:
//
//   runvex::ScriptedUi ui;
//   runvex::ScopedUi installed(ui);
//   ui.add_window_script([](runvex::Window& w) {
//     runvex::ScriptedUi::type(*w.find_control("sle_1"), "1234");
//     runvex::ScriptedUi::click(*w.find_control("cb_ok"));
//   });
//   runvex::open_window(dialog_variable);
//
// A window still open when its script returns is closed another way, as the
// title bar's close command would (closequery runs).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runvex/ui.h"

namespace runvex {

class ScriptedUi : public Ui {
 public:
  struct MessageBoxShown {
    std::string title;
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
  };
  using WindowScript = std::function<void(Window&)>;

  // Answers, each used once, in order. Without one: a message box is answered
  // with its first button, a dialog is cancelled.
  void answer_message_box(int button) { message_box_answers_.push_back(button); }
  void answer_folder_dialog(std::string folder) { folder_answers_.push_back(std::move(folder)); }
  void cancel_folder_dialog() { folder_answers_.push_back(std::nullopt); }
  void answer_file_open_dialog(std::string path, std::string file);
  void cancel_file_open_dialog() { file_answers_.push_back(std::nullopt); }
  // The next dialog (folder or file) reports an error (-1).
  void fail_next_dialog() { fail_next_dialog_ = true; }

  // Scripts for the next modal windows, one per opening, in order. Once they are
  // used up, a window opens with no script.
  void add_window_script(WindowScript script) { window_scripts_.push_back(std::move(script)); }
  // Makes opening windows fail, as a frontend that cannot show them.
  void refuse_windows(bool refuse) { refuse_windows_ = refuse; }

  void set_environment(Environment environment, int result = 1);

  // What a user does: `type` replaces the text, as typing into an edit does;
  // `click` fires `clicked` (a radio button is checked first). A disabled or
  // invisible control cannot be clicked: false, nothing happens.
  static void type(Control& control, std::string text);
  static bool click(Control& control);

  // Records.
  const std::vector<MessageBoxShown>& message_boxes() const { return message_boxes_; }
  const std::vector<MousePointer>& pointer_changes() const { return pointer_changes_; }
  MousePointer mouse_pointer() const { return pointer_; }
  // Names of the controls that received the focus, in order.
  const std::vector<std::string>& focus_changes() const { return focus_changes_; }
  // Class names of the windows opened, in order.
  const std::vector<std::string>& windows_opened() const { return windows_opened_; }
  // Windows whose closing another way closequery refused; the test double then
  // closes them anyway so the run ends.
  int refused_closes() const { return refused_closes_; }
  const std::vector<std::string>& folder_dialog_titles() const { return folder_titles_; }
  const std::vector<std::string>& file_open_dialog_titles() const { return file_titles_; }
  // The application's icon as the application start named it; "" when none.
  const std::string& application_icon() const { return application_icon_; }

  // Ui
  bool run_modal(Window& window) override;
  void close_window(Window& window) override;
  int show_message_box(const std::string& title, const std::string& text, MessageIcon icon,
                       MessageButtons buttons) override;
  int folder_dialog(const std::string& title, std::string& folder) override;
  int file_open_dialog(const std::string& title, std::string& path, std::string& file) override;
  void set_mouse_pointer(MousePointer pointer) override;
  void set_focus(Control& control) override;
  int get_environment(Environment& environment) override;
  void set_application_icon(const std::string& icon) override { application_icon_ = icon; }

 private:
  struct FileAnswer {
    std::string path;
    std::string file;
  };

  std::deque<int> message_box_answers_;
  std::deque<std::optional<std::string>> folder_answers_;
  std::deque<std::optional<FileAnswer>> file_answers_;
  bool fail_next_dialog_ = false;
  std::deque<WindowScript> window_scripts_;
  bool refuse_windows_ = false;
  Environment environment_{1024, 768};
  int environment_result_ = 1;
  std::vector<Window*> closed_;  // windows close_window ended, while their script runs

  std::vector<MessageBoxShown> message_boxes_;
  std::vector<MousePointer> pointer_changes_;
  MousePointer pointer_ = MousePointer::arrow;
  std::vector<std::string> focus_changes_;
  std::vector<std::string> windows_opened_;
  int refused_closes_ = 0;
  std::vector<std::string> folder_titles_;
  std::vector<std::string> file_titles_;
  std::string application_icon_;
};

}  // namespace runvex
