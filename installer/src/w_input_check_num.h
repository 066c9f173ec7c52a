// w_input_check_num.h: the confirmation dialog that guards the removal of an old
// product database: the user must type the four-digit code it shows.
//
// The dialog hands its answer back through `string_parm` of the application's
// `message`: "1" when the shown code was confirmed, "0" after Cancel, and "" when it
// was closed any other way.
#pragma once

#include <string_view>

#include "runvex/control.h"
#include "runvex/types.h"
#include "runvex/window.h"

namespace tarvik {

class tarvik_pos;

struct cb_cancel_type : runvex::CommandButton {
  void clicked() override;  // answers "0"
};
struct cb_ok_type : runvex::CommandButton {
  void clicked() override;  // answers "1" when the typed code matches
};

class w_input_check_num : public runvex::Window {
 public:
  explicit w_input_check_num(tarvik_pos& application);
  ~w_input_check_num() override;

  std::string_view class_name() const override { return "w_input_check_num"; }

  // Events.
  void create() override;
  void destroy() override;
  void open() override;
  runvex::Long closequery() override;

  // The answer so far: "" until the code is confirmed ("1") or the user cancels ("0").
  runvex::String is_ret = std::string();

  // Controls, in creation order; null once `destroy` has freed them.
  cb_cancel_type* cb_cancel = nullptr;
  cb_ok_type* cb_ok = nullptr;
  runvex::StaticText* st_1 = nullptr;
  runvex::StaticText* st_4 = nullptr;
  runvex::SingleLineEdit* sle_1 = nullptr;
  runvex::StaticText* st_5 = nullptr;
  runvex::GroupBox* gb_1 = nullptr;

 private:
  tarvik_pos& app_;
};

// The dialog's global window variable: the dialog while it is open, else null.
extern w_input_check_num* input_check_num_window;

}  // namespace tarvik
