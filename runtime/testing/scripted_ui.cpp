// ScriptedUi: queued answers, records, and the scripted modal run.
#include "runvex/scripted_ui.h"

#include <algorithm>
#include <utility>

namespace runvex {

void ScriptedUi::answer_file_open_dialog(std::string path, std::string file) {
  file_answers_.push_back(FileAnswer{std::move(path), std::move(file)});
}

void ScriptedUi::set_environment(Environment environment, int result) {
  environment_ = environment;
  environment_result_ = result;
}

void ScriptedUi::type(Control& control, std::string text) { control.set_text(std::move(text)); }

// A disabled or invisible control returns false before anything changes. A radio button is checked
// before clicked fires, so the handler already sees it checked.
bool ScriptedUi::click(Control& control) {
  if (!control.enabled() || !control.visible()) return false;
  if (control.kind() == ControlKind::radiobutton) control.set_checked(true);
  fire_clicked(control);
  return true;
}

bool ScriptedUi::run_modal(Window& window) {
  // A refused window is not recorded and does not take a script.
  if (refuse_windows_) return false;
  windows_opened_.push_back(std::string(window.class_name()));
  // Scripts are taken one per opening, so the third modal window gets the third queued script;
  // with none left the window runs without one.
  WindowScript script;
  if (!window_scripts_.empty()) {
    script = std::move(window_scripts_.front());
    window_scripts_.pop_front();
  }
  if (script) script(window);
  // A window that close_window ended during the script is dropped from closed_, so a later window
  // at the same address is not mistaken for it. Otherwise request_close runs closequery as the
  // title bar would; a refusal is only counted, and run_modal still returns true.
  auto it = std::find(closed_.begin(), closed_.end(), &window);
  if (it != closed_.end()) {
    closed_.erase(it);
  } else if (!request_close(window)) {
    ++refused_closes_;
  }
  return true;
}

// Only records the window; run_modal checks this list after the script returns.
void ScriptedUi::close_window(Window& window) { closed_.push_back(&window); }

int ScriptedUi::show_message_box(const std::string& title, const std::string& text,
                                 MessageIcon icon, MessageButtons buttons) {
  message_boxes_.push_back({title, text, icon, buttons});
  // Without a queued answer the first button, 1, is returned.
  if (message_box_answers_.empty()) return 1;
  int answer = message_box_answers_.front();
  message_box_answers_.pop_front();
  return answer;
}

int ScriptedUi::folder_dialog(const std::string& title, std::string& folder) {
  folder_titles_.push_back(title);
  // Whichever dialog comes next, folder or file, clears the flag; its title has already been
  // recorded. No answer or a cancel returns 0 and leaves the out-argument as it was.
  if (std::exchange(fail_next_dialog_, false)) return -1;
  if (folder_answers_.empty()) return 0;
  std::optional<std::string> answer = std::move(folder_answers_.front());
  folder_answers_.pop_front();
  if (!answer) return 0;
  folder = std::move(*answer);
  return 1;
}

int ScriptedUi::file_open_dialog(const std::string& title, std::string& path, std::string& file) {
  file_titles_.push_back(title);
  if (std::exchange(fail_next_dialog_, false)) return -1;
  if (file_answers_.empty()) return 0;
  std::optional<FileAnswer> answer = std::move(file_answers_.front());
  file_answers_.pop_front();
  if (!answer) return 0;
  path = std::move(answer->path);
  file = std::move(answer->file);
  return 1;
}

void ScriptedUi::set_mouse_pointer(MousePointer pointer) {
  pointer_changes_.push_back(pointer);
  pointer_ = pointer;
}

void ScriptedUi::set_focus(Control& control) { focus_changes_.push_back(control.name()); }

int ScriptedUi::get_environment(Environment& environment) {
  // The environment is copied out only for a result of 1; any other result leaves the argument
  // untouched.
  if (environment_result_ == 1) environment = environment_;
  return environment_result_;
}

}  // namespace runvex
