// runvex/window.h: a window as a plain model: its design properties, the
// controls it owns in creation order (its `control` array) and its events.
//
// A window class makes its controls in `create`, in the order of its `control`
// array, and the runtime fires the events (see `open_window` in ui.h):
//
//   class w_demo : public runvex::Window {
//    public:
//     std::string_view class_name() const override { return "w_demo"; }
//     void create() override {
//       set_geometry(0, 0, 1829, 832);
//       cb_ok = control_create<cb_ok_type>("cb_ok");
//       cb_ok->set_geometry(265, 616, 402, 108);
//     }
//     cb_ok_type* cb_ok = nullptr;
//   };
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runvex/appearance.h"
#include "runvex/control.h"
#include "runvex/model_observer.h"
#include "runvex/object.h"
#include "runvex/types.h"

namespace runvex {

enum class WindowType { main, response, popup };

class Window : public Object {
 public:
  ~Window() override;  // destroys the controls still alive, in creation order

  // Events, fired by the runtime.
  virtual void create() {}   // makes the controls
  virtual void destroy() {}  // may free controls with control_destroy
  virtual void open() {}
  // Asked before the window closes; non-zero (and not null) refuses the closing.
  virtual Long closequery() { return 0; }

  // `control_create`: makes a control of class T (a Control subclass) named
  // `name` as a child of this window, which owns it, and appends it to `control`.
  template <class T>
  T* control_create(std::string name) {
    static_assert(std::is_base_of_v<Control, T>, "a window's child is a Control");
    Ref<T> made = runvex::create<T>();
    T* raw = made.get();
    adopt(Ref<Control>(std::move(made)), std::move(name));
    return raw;
  }
  // Destroys a control of this window (its `destructor` event) and removes it from
  // `control`. False when the control is not one of this window's.
  bool control_destroy(Control* control);

  // The `control` array: the window's controls in creation order.
  const std::vector<Control*>& control() const { return control_; }
  // The control named `name`, or null.
  Control* find_control(std::string_view name) const;

  // True from the `open` event until the window has closed.
  bool is_open() const { return open_; }

  void add_observer(ModelObserver* observer);
  void remove_observer(ModelObserver* observer);

  // Design properties; positions and sizes in window units.
  const String& title() const { return title_; }
  void set_title(String title);
  int x() const { return x_; }
  void set_x(int x);
  int y() const { return y_; }
  void set_y(int y);
  int width() const { return width_; }
  void set_width(int width);
  int height() const { return height_; }
  void set_height(int height);
  void set_geometry(int x, int y, int width, int height);
  WindowType window_type() const { return window_type_; }
  void set_window_type(WindowType type);
  bool title_bar() const { return title_bar_; }
  void set_title_bar(bool on);
  bool control_menu() const { return control_menu_; }
  void set_control_menu(bool on);
  bool border() const { return border_; }
  void set_border(bool on);
  bool center() const { return center_; }
  void set_center(bool on);
  // The icon's name: a resource number such as "1000" or a stock icon such as
  // "AppIcon!".
  const std::string& icon() const { return icon_; }
  void set_icon(std::string icon);
  const OptionalColour& background_colour() const { return background_colour_; }
  void set_background_colour(OptionalColour colour);

 protected:
  Window() = default;

 private:
  friend class Control;
  friend class WindowLifecycle;  // the runtime's open and close (ui.cpp)

  void adopt(Ref<Control> control, std::string name);
  void destroy_controls();
  void notify(WindowProperty property);
  void notify_control(Control& control, ControlProperty property);
  template <class T>
  void assign(T& member, T value, WindowProperty property);

  std::vector<Ref<Control>> owned_;
  std::vector<Control*> control_;
  std::vector<ModelObserver*> observers_;
  bool open_ = false;
  bool closing_ = false;  // a close was granted; the modal run is ending
  bool running_ = false;  // the frontend's modal run has started
  bool placed_ = false;   // a script set x or y since the runtime last placed it

  String title_ = std::string("Untitled");
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  WindowType window_type_ = WindowType::main;
  bool title_bar_ = true;
  bool control_menu_ = true;
  bool border_ = true;
  bool center_ = false;
  std::string icon_;
  OptionalColour background_colour_;
};

}  // namespace runvex
