// w_main.cpp: the main window's form: making and freeing its controls, opening,
// and the buttons' clicks.
#include "w_main.h"

#include <string>
#include <utility>

#include "runvex/application.h"
#include "runvex/errors.h"
#include "runvex/object.h"
#include "runvex/text.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main_design.h"

namespace tarvik {

namespace {

// A control variable of the window: how `create` makes the control into it and
// how `destroy` takes it out again.
struct ControlSlot {
  std::string_view name;
  runvex::Control* (*make)(w_main&, const std::string& name);
  runvex::Control* (*take)(w_main&);
};

template <class T, T* w_main::*variable>
constexpr ControlSlot slot(std::string_view name) {
  return {
      name,
      [](w_main& window, const std::string& control_name) -> runvex::Control* {
        return window.*variable = window.control_create<T>(control_name);
      },
      [](w_main& window) -> runvex::Control* { return std::exchange(window.*variable, nullptr); }};
}

constexpr ControlSlot kSlots[] = {
    slot<cb_3_type, &w_main::cb_3>("cb_3"),
    slot<runvex::RadioButton, &w_main::rb_3>("rb_3"),
    slot<runvex::RadioButton, &w_main::rb_2>("rb_2"),
    slot<runvex::RadioButton, &w_main::rb_1>("rb_1"),
    slot<runvex::StaticText, &w_main::st_8>("st_8"),
    slot<runvex::StaticText, &w_main::st_7>("st_7"),
    slot<runvex::MultiLineEdit, &w_main::mle_1>("mle_1"),
    slot<runvex::StaticText, &w_main::st_info>("st_info"),
    slot<cb_selectfile_type, &w_main::cb_selectfile>("cb_selectfile"),
    slot<runvex::SingleLineEdit, &w_main::sle_sqlserver>("sle_sqlserver"),
    slot<runvex::SingleLineEdit, &w_main::sle_sqlpath>("sle_sqlpath"),
    slot<runvex::SingleLineEdit, &w_main::sle_sqldbpath>("sle_sqldbpath"),
    slot<runvex::SingleLineEdit, &w_main::sle_sourcedb>("sle_sourcedb"),
    slot<runvex::SingleLineEdit, &w_main::sle_sa>("sle_sa"),
    slot<runvex::SingleLineEdit, &w_main::sle_password>("sle_password"),
    slot<runvex::StaticText, &w_main::st_6>("st_6"),
    slot<runvex::StaticText, &w_main::st_5>("st_5"),
    slot<runvex::StaticText, &w_main::st_3>("st_3"),
    slot<runvex::StaticText, &w_main::st_2>("st_2"),
    slot<runvex::StaticText, &w_main::st_1>("st_1"),
    slot<runvex::StaticText, &w_main::st_4>("st_4"),
    slot<cb_2_type, &w_main::cb_2>("cb_2"),
    slot<cb_1_type, &w_main::cb_1>("cb_1"),
    slot<runvex::GroupBox, &w_main::gb_1>("gb_1"),
    slot<runvex::GroupBox, &w_main::gb_2>("gb_2"),
};

const ControlSlot& slot_named(std::string_view name) {
  for (const ControlSlot& candidate : kSlots) {
    if (candidate.name == name) return candidate;
  }
  throw runvex::RoutineFailed("w_main has no control named " + std::string(name));
}

// The window of a clicked button; null when it has none and the error 20543 was
// handled, in which case the click does nothing.
w_main* window_of(const runvex::Control& button) { return static_cast<w_main*>(button.parent()); }

// The two "..." buttons: a chosen name that is not blank goes into the field as
// returned, blanks and all, and makes installing possible again.
void take_choice(w_main& window, runvex::SingleLineEdit* field, const runvex::String& choice) {
  if (runvex::trim(choice) == std::string()) return;
  if (runvex::ensure_object(field)) field->set_text(choice);
  if (runvex::ensure_object(window.cb_1)) window.cb_1->set_enabled(true);
}

constexpr std::string_view kDialogTitle = "Select Database File";

}  // namespace

w_main::w_main(tarvik_pos& application) : app_(application) {}

w_main::~w_main() = default;

const Release& w_main::release() const { return app_.release(); }

void w_main::create() {
  const Release& release = this->release();
  set_width(release.window_width);
  set_height(release.window_height);
  set_title(std::string("Untitled"));
  set_window_type(runvex::WindowType::response);
  set_title_bar(true);
  set_control_menu(true);
  set_center(true);
  set_icon("1000");
  set_background_colour(runvex::Colour::of_system(runvex::SystemColour::window_background));

  for (const ControlDesign& design : release.controls) {
    runvex::Control* control = slot_named(design.name).make(*this, std::string(design.name));
    apply_design(design, *control);
  }
}

void w_main::destroy() {
  for (const ControlDesign& design : release().controls) {
    runvex::Control* control = slot_named(design.name).take(*this);
    if (control && !control_destroy(control)) {
      throw runvex::RoutineFailed("w_main could not destroy " + std::string(design.name));
    }
  }
}

void w_main::open() {
  set_title(app_.gs_appname());
  if (release().narrows_window) {
    // Run as a program, the application has a handle, and the window then hides
    // the log to the right of the form.
    runvex::Long handle = runvex::object_handle(runvex::current_application());
    if (handle && *handle != 0) set_width(kWidthWithoutLog);
  }
  wf_init();
}

void cb_3_type::clicked() {
  w_main* window = window_of(*this);
  if (!window) return;
  runvex::String folder = std::string();
  runvex::folder_dialog(std::string(kDialogTitle), folder);
  take_choice(*window, window->sle_sqldbpath, folder);
}

void cb_selectfile_type::clicked() {
  w_main* window = window_of(*this);
  if (!window) return;
  runvex::String path = std::string();
  runvex::String file = std::string();
  runvex::file_open_dialog(std::string(kDialogTitle), path, file);
  take_choice(*window, window->sle_sourcedb, path);
}

void cb_2_type::clicked() {
  if (w_main* window = window_of(*this)) runvex::close_window(*window);
}

void cb_1_type::clicked() {
  if (w_main* window = window_of(*this)) window->wf_installdb();
}

}  // namespace tarvik
