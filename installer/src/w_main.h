// w_main.h: the installer's main window: the form, its buttons, and the functions
// that fill the form and install the database.
//
// The window belongs to one application object, through which it reaches the
// globals (`sqlca`, `message`, the release values). The form and its events live
// in w_main.cpp, the proposals of `wf_init` in w_main_init.cpp, the installation
// procedure in w_main_install.cpp and the declared external functions in
// w_main_externals.cpp.
#pragma once

#include <string_view>

#include "release.h"
#include "runvex/control.h"
#include "runvex/types.h"
#include "runvex/window.h"

namespace tarvik {

class tarvik_pos;

// The buttons with a `clicked` script.
struct cb_3_type : runvex::CommandButton {
  void clicked() override;  // chooses the data folder
};
struct cb_selectfile_type : runvex::CommandButton {
  void clicked() override;  // chooses the template backup
};
struct cb_2_type : runvex::CommandButton {
  void clicked() override;  // exit
};
struct cb_1_type : runvex::CommandButton {
  void clicked() override;  // install
};

class w_main : public runvex::Window {
 public:
  explicit w_main(tarvik_pos& application);
  ~w_main() override;

  std::string_view class_name() const override { return "w_main"; }

  // Events.
  void create() override;
  void destroy() override;
  void open() override;

  // Proposes the form's values from tarvik.ini, the registry and the machine.
  void wf_init();
  // Installs the product database from the form's values; true on success.
  runvex::Boolean wf_installdb();
  // Connects sqlca to master as `as_logid`; false after showing why it could not.
  runvex::Boolean wf_connect_db(const runvex::String& as_logid);

  // External functions the window declares (w_main_externals.h).
  runvex::Boolean GetCurrentDirectoryA(runvex::Integer sa, runvex::String& lppathname);
  runvex::Long CreateDirectoryA(runvex::String& pathname, runvex::Integer sa);
  runvex::Boolean CopyFileA(runvex::String& lpexistingfilename, runvex::String& lpnewfilename,
                            runvex::Boolean bfailifexists);
  runvex::Boolean DeleteFileA(runvex::String& lpexistingfilename);
  runvex::Boolean SetFileAttributesA(runvex::String& lpfilename, runvex::ULong dwfileattributes);
  runvex::Long GetComputerNameA(runvex::String& computername, runvex::ULong& bufferlength);

  tarvik_pos& application() const { return app_; }
  const Release& release() const;

  // Instance variables, set once by wf_init: the product database, the product
  // login and its password.
  runvex::String is_dbname = std::string();
  runvex::String is_logid = std::string();
  runvex::String is_pass = std::string();

  // Controls. A variable stays null when its control is not part of the release's
  // form, and again once `destroy` has freed it.
  cb_3_type* cb_3 = nullptr;
  runvex::RadioButton* rb_3 = nullptr;
  runvex::RadioButton* rb_2 = nullptr;
  runvex::RadioButton* rb_1 = nullptr;
  runvex::StaticText* st_8 = nullptr;
  runvex::StaticText* st_7 = nullptr;
  runvex::MultiLineEdit* mle_1 = nullptr;
  runvex::StaticText* st_info = nullptr;
  cb_selectfile_type* cb_selectfile = nullptr;
  runvex::SingleLineEdit* sle_sqlserver = nullptr;
  runvex::SingleLineEdit* sle_sqlpath = nullptr;
  runvex::SingleLineEdit* sle_sqldbpath = nullptr;
  runvex::SingleLineEdit* sle_sourcedb = nullptr;
  runvex::SingleLineEdit* sle_sa = nullptr;
  runvex::SingleLineEdit* sle_password = nullptr;
  runvex::StaticText* st_6 = nullptr;
  runvex::StaticText* st_5 = nullptr;
  runvex::StaticText* st_3 = nullptr;
  runvex::StaticText* st_2 = nullptr;
  runvex::StaticText* st_1 = nullptr;
  runvex::StaticText* st_4 = nullptr;
  cb_2_type* cb_2 = nullptr;
  cb_1_type* cb_1 = nullptr;
  runvex::GroupBox* gb_1 = nullptr;
  runvex::GroupBox* gb_2 = nullptr;

 private:
  tarvik_pos& app_;
};

}  // namespace tarvik
