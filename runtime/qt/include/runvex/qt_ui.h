// runvex/qt_ui.h: the Qt 6 Widgets frontend. Real widgets placed absolutely from
// window units, the Chinese design faces substituted by the Noto CJK faces, model
// changes shown (and repainted) at once, user edits written back to the model.
//
// Icons: a window's or the application's icon named by a number N (the program's
// icon group N) is the program's Qt resource ":/icons/N.png"; a stock icon such as
// "AppIcon!" is the application's icon.
#pragma once

#include <memory>
#include <string>

#include "runvex/application.h"
#include "runvex/ui.h"

class QWidget;

namespace runvex {

class QtUi : public Ui {
 public:
  // Needs a QApplication that outlives it.
  QtUi();
  ~QtUi() override;
  QtUi(const QtUi&) = delete;
  QtUi& operator=(const QtUi&) = delete;

  // The widget that shows a control or an open window; null when none does.
  QWidget* widget_of(const Control& control) const;
  QWidget* widget_of(const Window& window) const;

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
  void window_changed(Window& window, WindowProperty property) override;
  void control_changed(Control& control, ControlProperty property) override;
  void control_removed(Control& control) override;
  void set_application_icon(const std::string& icon) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Maps the design faces "宋体", "仿宋_GB2312" and "隶书" to the Noto CJK SC faces
// (process-wide; QtUi does it itself).
void install_font_substitutions();

// A program's start with the Qt frontend: makes the QApplication and a QtUi, then
// `run_application`.
int run_qt_application(Application& application, int argc, char** argv, StartValues start = {});

}  // namespace runvex
