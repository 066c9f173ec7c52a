// The runtime operations that go through the installed frontend, and the
// lifecycle of a modal window: create, open, the modal run, closequery, destroy.
#include "runvex/ui.h"

#include <boost/scope_exit.hpp>
#include <cstdio>
#include <string>

namespace runvex {

namespace {

Ui* installed_ui = nullptr;

// A failed event ends only itself; say so where a developer sees it.
template <class T, class Event>
bool fire_reported(T& object, Event event, const char* event_name) {
  std::string failure;
  bool ok = protected_call([&] { std::invoke(event, object); }, &failure);
  if (!ok) {
    std::fprintf(stderr, "runvex: event %s of %.*s failed: %s\n", event_name,
                 static_cast<int>(object.class_name().size()), object.class_name().data(),
                 failure.c_str());
  }
  return ok;
}

const std::string& text_or_empty(const String& text) {
  static const std::string empty;
  return text ? *text : empty;
}

}  // namespace

Ui* set_ui(Ui* ui) {
  Ui* previous = installed_ui;
  installed_ui = ui;
  return previous;
}

Ui* current_ui() { return installed_ui; }

// The runtime's side of opening and closing a window; a friend of Window.
class WindowLifecycle {
 public:
  static void open(std::unique_ptr<Window> window, const std::function<void(Window*)>& bind);
  static int close(Window& window);
  static bool request_close(Window& window);

 private:
  static bool closequery_allows(Window& window);
  static void centre(Window& window, Ui& ui);
};

bool WindowLifecycle::closequery_allows(Window& window) {
  Long refused = 0;
  // A failed closequery answers nothing, so it does not refuse.
  fire_reported(
      window, [&refused](Window& w) { refused = w.closequery(); }, "closequery");
  return !(refused && *refused != 0);
}

void WindowLifecycle::centre(Window& window, Ui& ui) {
  Environment environment;
  if (ui.get_environment(environment) != 1) return;
  int screen_width = ui.pixels_to_units(environment.screen_width, Direction::horizontal);
  int screen_height = ui.pixels_to_units(environment.screen_height, Direction::vertical);
  window.set_x((screen_width - window.width()) / 2);
  window.set_y((screen_height - window.height()) / 2);
  window.placed_ = false;  // the runtime's placing, not a script's
}

void WindowLifecycle::open(std::unique_ptr<Window> window,
                           const std::function<void(Window*)>& bind) {
  Ui* ui = installed_ui;
  if (!ui) throw RoutineFailed("Window cannot be opened: no user interface");
  Window& w = *window;
  if (bind) bind(&w);
  w.add_observer(ui);
  // Frees the window on every way out, an exception from the frontend included:
  // destroy event, observer, variable.
  BOOST_SCOPE_EXIT_ALL(&) {
    fire_reported(w, &Window::destroy, "destroy");
    w.destroy_controls();  // while the whole window still exists
    w.remove_observer(ui);
    w.open_ = false;
    if (bind) bind(nullptr);
    window.reset();
  };
  if (!fire_reported(w, &Window::create, "create")) {
    throw RoutineFailed("Window cannot be opened: its controls could not be made");
  }
  if (w.center()) centre(w, *ui);
  w.open_ = true;
  fire_reported(w, &Window::open, "open");
  // Centred at the size it appears with: `open` may have resized it. A window that
  // `open` placed itself stays where it was put.
  if (w.center() && !w.placed_ && !w.closing_) centre(w, *ui);
  bool shown = true;
  if (!w.closing_) {  // `open` may already have closed it
    w.running_ = true;
    shown = ui->run_modal(w);
  }
  if (!shown) throw RoutineFailed("Window cannot be opened");
}

int WindowLifecycle::close(Window& window) {
  if (!window.open_) return -1;
  if (window.closing_) return 1;
  if (!closequery_allows(window)) return 0;
  window.closing_ = true;
  if (window.running_ && installed_ui) installed_ui->close_window(window);
  return 1;
}

bool WindowLifecycle::request_close(Window& window) {
  if (window.closing_) return true;
  if (!closequery_allows(window)) return false;
  window.closing_ = true;
  return true;
}

void open_window(std::unique_ptr<Window> window, const std::function<void(Window*)>& bind) {
  if (!ensure_object(window.get())) return;
  WindowLifecycle::open(std::move(window), bind);
}

int close_window(Window& window) { return WindowLifecycle::close(window); }

namespace {
// The pointer an event's script sets lasts only as long as that script, as the
// script runtime has always done: a routine that stops early without setting it
// back must not leave the busy pointer on. A click in a dialog is a script of its
// own, which is why a procedure sets the busy pointer again after a dialog.
thread_local MousePointer current_pointer = MousePointer::arrow;
}  // namespace

bool fire_clicked(Control& control) {
  std::string failure;
  bool ok = protected_call([&control] { control.clicked(); }, &failure);
  if (current_pointer != MousePointer::arrow) set_mouse_pointer(MousePointer::arrow);
  if (ok) return true;
  std::fprintf(stderr, "runvex: event clicked of %s failed: %s\n", control.name().c_str(),
               failure.c_str());
  return false;
}

bool request_close(Window& window) { return WindowLifecycle::request_close(window); }

int show_message_box(const String& title, const String& text) {
  return show_message_box_ex(title, text, kDefaultMessageIcon, kDefaultMessageButtons);
}

int show_message_box_ex(const String& title, const String& text, MessageIcon icon,
                        MessageButtons buttons) {
  if (!installed_ui) {
    // No frontend (a program that only loads the library): the text still reaches
    // someone, and the box counts as answered with its first button.
    std::fprintf(stderr, "%s: %s\n", text_or_empty(title).c_str(), text_or_empty(text).c_str());
    return 1;
  }
  return installed_ui->show_message_box(text_or_empty(title), text_or_empty(text), icon, buttons);
}

int folder_dialog(const String& title, String& folder) {
  if (!installed_ui || !title) return -1;
  std::string chosen = text_or_empty(folder);
  int result = installed_ui->folder_dialog(*title, chosen);
  if (result == 1) folder = std::move(chosen);
  return result;
}

int file_open_dialog(const String& title, String& path, String& file) {
  if (!installed_ui || !title) return -1;
  std::string chosen_path = text_or_empty(path);
  std::string chosen_file = text_or_empty(file);
  int result = installed_ui->file_open_dialog(*title, chosen_path, chosen_file);
  if (result == 1) {
    path = std::move(chosen_path);
    file = std::move(chosen_file);
  }
  return result;
}

void set_mouse_pointer(MousePointer pointer) {
  current_pointer = pointer;
  if (installed_ui) installed_ui->set_mouse_pointer(pointer);
}

int set_focus(Control& control) {
  if (!installed_ui || !control.parent_if_any()) return -1;
  installed_ui->set_focus(control);
  return 1;
}

int get_environment(Environment& environment) {
  if (!installed_ui) return -1;
  return installed_ui->get_environment(environment);
}

int pixels_to_units(int pixels, Direction direction) {
  if (installed_ui) return installed_ui->pixels_to_units(pixels, direction);
  return units_from_pixels(pixels, direction);
}

}  // namespace runvex
