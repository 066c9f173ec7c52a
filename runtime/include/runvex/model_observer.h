// runvex/model_observer.h: what a window announces about itself and its controls,
// so a frontend can show each change at once.
#pragma once

namespace runvex {

class Control;
class Window;

enum class ControlProperty {
  name,
  x,
  y,
  width,
  height,
  text,
  font,
  text_colour,
  background_colour,
  enabled,
  visible,
  checked,
  tab_order,
  password,
  display_only,
  border,
  h_scroll_bar,
  v_scroll_bar,
  alignment,
};

enum class WindowProperty {
  title,
  x,
  y,
  width,
  height,
  window_type,
  title_bar,
  control_menu,
  border,
  center,
  icon,
  background_colour,
};

// Told after each change; the model is already in its new state.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void window_changed(Window&, WindowProperty) {}
  virtual void control_changed(Control&, ControlProperty) {}
  virtual void control_added(Control&) {}
  // Just before the control's destruction.
  virtual void control_removed(Control&) {}
};

}  // namespace runvex
