// runvex/ui.h: the frontend interface `Ui`, and the runtime operations that go
// through the installed frontend: windows, message boxes, dialogs, the mouse
// pointer, the focus and the screen.
//
// A program installs one frontend (`set_ui`, `ScopedUi`): `QtUi` (runvex_qt) in a
// real run, `ScriptedUi` (runvex_testing) in tests. No operation here shows
// anything itself; without a frontend, windows cannot be opened and dialogs
// report an error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "runvex/control.h"
#include "runvex/model_observer.h"
#include "runvex/types.h"
#include "runvex/units.h"
#include "runvex/window.h"

namespace runvex {

// Icon kinds of a message box, by their numbers in the script.
enum class MessageIcon : int {
  none = 0,
  information = 1,
  stop_sign = 2,
  exclamation = 3,
  question = 4
};

// Button kinds of a message box. The clicked button is reported by its number,
// 1 for the first button of the kind.
enum class MessageButtons : int {
  ok = 0,                  // 1 OK
  ok_cancel = 1,           // 1 OK, 2 Cancel
  yes_no = 2,              // 1 Yes, 2 No
  yes_no_cancel = 3,       // 1 Yes, 2 No, 3 Cancel
  retry_cancel = 4,        // 1 Retry, 2 Cancel
  abort_retry_ignore = 5,  // 1 Abort, 2 Retry, 3 Ignore
};

// The icon and buttons of `show_message_box` (title, text).
inline constexpr MessageIcon kDefaultMessageIcon = MessageIcon::information;
inline constexpr MessageButtons kDefaultMessageButtons = MessageButtons::ok;

// Mouse pointer kinds, by their numbers in the script.
enum class MousePointer : int { arrow = 0, hourglass = 8 };

// The screen as `get_environment` reports it.
struct Environment {
  int screen_width = 0;   // pixels
  int screen_height = 0;  // pixels
};

// A frontend. Every window change reaches it as a ModelObserver while the window
// is open, so it can show the change at once.
class Ui : public ModelObserver {
 public:
  ~Ui() override = default;

  // Shows the window modally and returns when it has closed; false when it cannot
  // be shown. The frontend closes a window the user closes (its title bar's close
  // command; Escape only in a window without one) when `request_close` allows it.
  // No button is a default button: Enter presses a button only when the focus is
  // on it. The focus starts on the first control of the tab order and never
  // rests on a control that lies wholly outside the window.
  virtual bool run_modal(Window& window) = 0;
  // Ends the modal run of the window; the runtime has already asked closequery.
  virtual void close_window(Window& window) = 0;

  // The number of the clicked button (see MessageButtons).
  virtual int show_message_box(const std::string& title, const std::string& text, MessageIcon icon,
                               MessageButtons buttons) = 0;
  // 1 chosen (written into the arguments), 0 cancelled (arguments unchanged), -1
  // error.
  virtual int folder_dialog(const std::string& title, std::string& folder) = 0;
  virtual int file_open_dialog(const std::string& title, std::string& path, std::string& file) = 0;

  virtual void set_mouse_pointer(MousePointer pointer) = 0;
  virtual void set_focus(Control& control) = 0;
  // 1 when the environment was filled in.
  virtual int get_environment(Environment& environment) = 0;
  virtual int pixels_to_units(int pixels, Direction direction) {
    return units_from_pixels(pixels, direction);
  }
  // The application's icon, named as `Window::icon` names one; the icon of every
  // window without one of its own.
  virtual void set_application_icon(const std::string& icon) { (void)icon; }
};

// Installs the frontend that the operations below use; returns the one it
// replaces. Null uninstalls.
Ui* set_ui(Ui* ui);
Ui* current_ui();

class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui) : previous_(set_ui(&ui)) {}
  ~ScopedUi() { set_ui(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};

// Core of `open_window`: takes a constructed window, fires `create` (its
// controls), centres it when `center` is set, fires `open`, centres it again at
// the size `open` left it unless `open` set its `x` or `y`, runs it modally and,
// once it has closed, fires `destroy` and frees it. `bind` is told the window
// while it lives and null after. A window that cannot be opened (no frontend,
// `create` failed, the frontend refused) ends the calling routine with failure
// (RoutineFailed).
void open_window(std::unique_ptr<Window> window,
                 const std::function<void(Window*)>& bind = nullptr);

// `open_window` (window variable): a new window of the variable's class, made
// with `args`; the variable refers to it while it is open and is null after.
template <class W, class... Args>
void open_window(W*& variable, Args&&... args) {
  static_assert(std::is_base_of_v<Window, W>, "open_window opens a Window");
  std::unique_ptr<W> window(new W(std::forward<Args>(args)...));
  open_window(std::unique_ptr<Window>(std::move(window)),
              [&variable](Window* w) { variable = static_cast<W*>(w); });
}

// `close_window`: fires closequery; unless refused, closes the window. 1 closed,
// 0 refused, -1 when the window is not open.
int close_window(Window& window);

// For frontends: the user clicked the control. Fires `clicked` as the start of a
// chain; a failure ends only the event (and is reported on stderr). False when it
// failed.
bool fire_clicked(Control& control);

// For frontends: the user closes the window another way. Fires closequery
// (unless a close was already granted); true when the window may close.
bool request_close(Window& window);

// Message boxes; return the number of the clicked button. Null texts show as "".
int show_message_box(const String& title, const String& text);
int show_message_box_ex(const String& title, const String& text, MessageIcon icon,
                        MessageButtons buttons);

// 1 chosen, 0 cancelled, -1 error (no frontend, or a null argument). On anything
// but 1 the by-reference arguments are left unchanged.
int folder_dialog(const String& title, String& folder);
int file_open_dialog(const String& title, String& path, String& file);

void set_mouse_pointer(MousePointer pointer);
// 1 when focused, -1 without a frontend or a window.
int set_focus(Control& control);
// 1 when filled in, -1 without a frontend.
int get_environment(Environment& environment);
// Through the frontend when one is installed, else the runtime's own conversion.
int pixels_to_units(int pixels, Direction direction);

}  // namespace runvex
