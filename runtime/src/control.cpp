// Control: property setters that notify the window's observers, radio groups,
// and the control's view of its parent window.
#include "runvex/control.h"

#include "runvex/ui.h"
#include "runvex/window.h"

namespace runvex {

// An enumerator missing from the switch gets the generic name "control".
std::string_view control_class_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::commandbutton:
      return "commandbutton";
    case ControlKind::statictext:
      return "statictext";
    case ControlKind::singlelineedit:
      return "singlelineedit";
    case ControlKind::multilineedit:
      return "multilineedit";
    case ControlKind::radiobutton:
      return "radiobutton";
    case ControlKind::groupbox:
      return "groupbox";
  }
  return "control";
}

Control::~Control() = default;

Window* Control::parent() const {
  // An error handler that absorbs this error lets the call go on, so callers may still receive
  // null here.
  if (!parent_) raise_runtime_error(RuntimeError::missing_parent);
  return parent_;
}

// Qualified so that it calls the free function and not this member again.
int Control::set_focus() { return runvex::set_focus(*this); }

// An equal value changes nothing and sends no notice, so repeating a setter with the same value is
// silent.
template <class T>
void Control::assign(T& member, T value, ControlProperty property) {
  if (member == value) return;
  member = std::move(value);
  notify(property);
}

// A control without a parent still changes its values; only the notice is dropped.
void Control::notify(ControlProperty property) {
  if (parent_) parent_->notify_control(*this, property);
}

void Control::set_name(std::string name) { assign(name_, std::move(name), ControlProperty::name); }
void Control::set_x(int x) { assign(x_, x, ControlProperty::x); }
void Control::set_y(int y) { assign(y_, y, ControlProperty::y); }
void Control::set_width(int width) { assign(width_, width, ControlProperty::width); }
void Control::set_height(int height) { assign(height_, height, ControlProperty::height); }
// Each coordinate notifies separately and only if it changed. Moving x from 10 to 20 alone gives a
// single x notice.
void Control::set_geometry(int x, int y, int width, int height) {
  set_x(x);
  set_y(y);
  set_width(width);
  set_height(height);
}
void Control::set_text(String text) { assign(text_, std::move(text), ControlProperty::text); }
void Control::set_font(Font font) { assign(font_, std::move(font), ControlProperty::font); }
void Control::set_text_colour(OptionalColour colour) {
  assign(text_colour_, colour, ControlProperty::text_colour);
}
void Control::set_background_colour(OptionalColour colour) {
  assign(background_colour_, colour, ControlProperty::background_colour);
}
void Control::set_enabled(bool enabled) { assign(enabled_, enabled, ControlProperty::enabled); }
void Control::set_visible(bool visible) { assign(visible_, visible, ControlProperty::visible); }
void Control::set_tab_order(int tab_order) {
  assign(tab_order_, tab_order, ControlProperty::tab_order);
}
void Control::set_password(bool password) {
  assign(password_, password, ControlProperty::password);
}
void Control::set_display_only(bool display_only) {
  assign(display_only_, display_only, ControlProperty::display_only);
}
void Control::set_border(BorderStyle border) { assign(border_, border, ControlProperty::border); }
void Control::set_h_scroll_bar(bool on) {
  assign(h_scroll_bar_, on, ControlProperty::h_scroll_bar);
}
void Control::set_v_scroll_bar(bool on) {
  assign(v_scroll_bar_, on, ControlProperty::v_scroll_bar);
}
void Control::set_alignment(Alignment alignment) {
  assign(alignment_, alignment, ControlProperty::alignment);
}

void Control::set_checked(bool checked) {
  // The radio buttons of one window are one group: exactly the newly checked one
  // stays checked. Its own notice comes first, then the unchecked ones'.
  assign(checked_, checked, ControlProperty::checked);
  // The recursive call passes false and so stops here, which ends the recursion after one level.
  // Unchecking a radio button leaves the group with none checked.
  if (!checked || kind_ != ControlKind::radiobutton || !parent_) return;
  // Each other radio button of the window is unchecked, and only those that were checked send a
  // notice. Take A, B and C with B checked: checking A sends A's notice, then B's, and none for C.
  for (Control* other : parent_->control()) {
    if (other != this && other->kind_ == ControlKind::radiobutton) other->set_checked(false);
  }
}

}  // namespace runvex
