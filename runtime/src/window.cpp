// Window: ownership of the controls in creation order, property setters and the
// notices to the observers.
#include "runvex/window.h"

#include <algorithm>

namespace runvex {

Window::~Window() {
  observers_.clear();  // a dying window tells no one; its observers may be gone
  destroy_controls();
}

void Window::destroy_controls() {
  // In creation order, each with its destructor event, as `destroy` does.
  while (!owned_.empty()) control_destroy(owned_.front().get());
}

void Window::adopt(Ref<Control> control, std::string name) {
  control->parent_ = this;
  control->name_ = std::move(name);
  control_.push_back(control.get());
  owned_.push_back(std::move(control));
  for (ModelObserver* observer : std::vector(observers_)) observer->control_added(*control_.back());
}

bool Window::control_destroy(Control* control) {
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [control](const Ref<Control>& c) { return c.get() == control; });
  if (!control || it == owned_.end()) return false;
  for (ModelObserver* observer : std::vector(observers_)) observer->control_removed(*control);
  Ref<Control> doomed = std::move(*it);
  owned_.erase(it);
  control_.erase(std::find(control_.begin(), control_.end(), control));
  return true;  // `doomed` fires the destructor event and frees the control here
}

Control* Window::find_control(std::string_view name) const {
  for (Control* c : control_) {
    if (c->name() == name) return c;
  }
  return nullptr;
}

void Window::add_observer(ModelObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void Window::remove_observer(ModelObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Window::notify(WindowProperty property) {
  // A copy: an observer may remove itself while being told.
  for (ModelObserver* observer : std::vector(observers_)) observer->window_changed(*this, property);
}

void Window::notify_control(Control& control, ControlProperty property) {
  for (ModelObserver* observer : std::vector(observers_)) {
    observer->control_changed(control, property);
  }
}

template <class T>
void Window::assign(T& member, T value, WindowProperty property) {
  if (member == value) return;
  member = std::move(value);
  notify(property);
}

void Window::set_title(String title) { assign(title_, std::move(title), WindowProperty::title); }
// Setting a coordinate places the window, even at the value it has.
void Window::set_x(int x) {
  placed_ = true;
  assign(x_, x, WindowProperty::x);
}
void Window::set_y(int y) {
  placed_ = true;
  assign(y_, y, WindowProperty::y);
}
void Window::set_width(int width) { assign(width_, width, WindowProperty::width); }
void Window::set_height(int height) { assign(height_, height, WindowProperty::height); }
void Window::set_geometry(int x, int y, int width, int height) {
  set_x(x);
  set_y(y);
  set_width(width);
  set_height(height);
}
void Window::set_window_type(WindowType type) {
  assign(window_type_, type, WindowProperty::window_type);
}
void Window::set_title_bar(bool on) { assign(title_bar_, on, WindowProperty::title_bar); }
void Window::set_control_menu(bool on) { assign(control_menu_, on, WindowProperty::control_menu); }
void Window::set_border(bool on) { assign(border_, on, WindowProperty::border); }
void Window::set_center(bool on) { assign(center_, on, WindowProperty::center); }
void Window::set_icon(std::string icon) { assign(icon_, std::move(icon), WindowProperty::icon); }
void Window::set_background_colour(OptionalColour colour) {
  assign(background_colour_, colour, WindowProperty::background_colour);
}

}  // namespace runvex
