// runvex/control.h: a control of a window as a plain model: its design
// properties, the change notices it sends, and its `clicked` event.
//
// A window makes its controls with `Window::control_create` and owns them. A
// control with its own event script is a subclass of one of the six classes:
//
//   struct cb_ok_type : runvex::CommandButton {
//     void clicked() override { runvex::close_window(*parent()); }
//   };
#pragma once

#include <string>
#include <string_view>

#include "runvex/appearance.h"
#include "runvex/model_observer.h"
#include "runvex/object.h"
#include "runvex/types.h"

namespace runvex {

class Window;

enum class ControlKind {
  commandbutton,
  statictext,
  singlelineedit,
  multilineedit,
  radiobutton,
  groupbox
};

// The script's class name of a kind, e.g. "commandbutton".
std::string_view control_class_name(ControlKind kind);

class Control : public Object {
 public:
  ~Control() override;

  ControlKind kind() const { return kind_; }
  std::string_view class_name() const override { return control_class_name(kind_); }

  // The window that holds the control (`object_parent`). Without one, raises 20543
  // and, when that is handled, gives null.
  Window* parent() const;
  // The window, or null, without raising: for the runtime and frontends.
  Window* parent_if_any() const { return parent_; }

  // Event: the user clicked the control.
  virtual void clicked() {}

  // `setfocus`: puts the keyboard focus into the control. 1 when done, -1 when
  // there is no frontend or no window.
  int set_focus();

  // Design properties. Positions and sizes are in window units. Each setter that
  // changes a value notifies the window's observers.
  const std::string& name() const { return name_; }
  void set_name(std::string name);
  int x() const { return x_; }
  void set_x(int x);
  int y() const { return y_; }
  void set_y(int y);
  int width() const { return width_; }
  void set_width(int width);
  int height() const { return height_; }
  void set_height(int height);
  // Sets position and size in one call (four notices).
  void set_geometry(int x, int y, int width, int height);
  const String& text() const { return text_; }
  void set_text(String text);
  const Font& font() const { return font_; }
  void set_font(Font font);
  const OptionalColour& text_colour() const { return text_colour_; }
  void set_text_colour(OptionalColour colour);
  const OptionalColour& background_colour() const { return background_colour_; }
  void set_background_colour(OptionalColour colour);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  // Radio buttons: checking one unchecks the other radio buttons of its window.
  bool checked() const { return checked_; }
  void set_checked(bool checked);
  int tab_order() const { return tab_order_; }
  void set_tab_order(int tab_order);
  bool password() const { return password_; }
  void set_password(bool password);
  bool display_only() const { return display_only_; }
  void set_display_only(bool display_only);
  BorderStyle border() const { return border_; }
  void set_border(BorderStyle border);
  bool h_scroll_bar() const { return h_scroll_bar_; }
  void set_h_scroll_bar(bool on);
  bool v_scroll_bar() const { return v_scroll_bar_; }
  void set_v_scroll_bar(bool on);
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment alignment);

 protected:
  // Edits have a sunken border by default; the other kinds none.
  explicit Control(ControlKind kind)
      : kind_(kind),
        border_(kind == ControlKind::singlelineedit || kind == ControlKind::multilineedit
                    ? BorderStyle::lowered
                    : BorderStyle::none) {}

 private:
  friend class Window;

  template <class T>
  void assign(T& member, T value, ControlProperty property);
  void notify(ControlProperty property);

  ControlKind kind_;
  Window* parent_ = nullptr;
  std::string name_;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  String text_ = std::string();
  Font font_;
  OptionalColour text_colour_;
  OptionalColour background_colour_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  int tab_order_ = 0;
  bool password_ = false;
  bool display_only_ = false;
  BorderStyle border_ = BorderStyle::none;
  bool h_scroll_bar_ = false;
  bool v_scroll_bar_ = false;
  Alignment alignment_ = Alignment::left;
};

class CommandButton : public Control {
 public:
  CommandButton() : Control(ControlKind::commandbutton) {}
};
class StaticText : public Control {
 public:
  StaticText() : Control(ControlKind::statictext) {}
};
class SingleLineEdit : public Control {
 public:
  SingleLineEdit() : Control(ControlKind::singlelineedit) {}
};
class MultiLineEdit : public Control {
 public:
  MultiLineEdit() : Control(ControlKind::multilineedit) {}
};
class RadioButton : public Control {
 public:
  RadioButton() : Control(ControlKind::radiobutton) {}
};
class GroupBox : public Control {
 public:
  GroupBox() : Control(ControlKind::groupbox) {}
};

}  // namespace runvex
