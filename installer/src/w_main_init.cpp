// w_main_init.cpp: the form's proposals when the main window opens, from
// tarvik.ini, the SQL Server setup in the registry and the machine.
#include <string>
#include <utility>

#include "runvex/ini_file.h"
#include "runvex/object.h"
#include "runvex/registry_store.h"
#include "runvex/text.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {

namespace {

constexpr const char* kIniFile = "tarvik.ini";
constexpr const char* kSetupKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Setup";

// A control reached through its variable: a null one raises 20502; handled, the
// assignment is skipped.
void set_text(runvex::Control* control, runvex::String text) {
  if (runvex::ensure_object(control)) control->set_text(std::move(text));
}

runvex::String text_of(const runvex::Control* control) {
  if (!runvex::ensure_object(control)) return std::nullopt;
  return control->text();
}

runvex::String join(const runvex::String& a, const runvex::String& b) {
  return runvex::string_concat(a, b);
}

}  // namespace

// Paths are joined as they stand: nothing is trimmed, and no separator is added or
// removed beyond the backslash before "data" and before the template's name.
void w_main::wf_init() {
  const Release& release = this->release();
  runvex::String ls_tmp = std::string();
  runvex::ULong ll_temp = 250;

  is_dbname = runvex::read_ini_value(std::string(kIniFile), std::string("database"),
                                     std::string("databasename"), app_.gs_dbname());
  is_logid = runvex::read_ini_value(std::string(kIniFile), std::string("database"),
                                    std::string("logid"), std::string(release.product_literal));
  is_pass = std::string(kProductPassword);

  ls_tmp = runvex::space_string(static_cast<runvex::Long>(ll_temp));
  GetComputerNameA(ls_tmp, ll_temp);
  set_text(sle_sqlserver, ls_tmp);
  if (runvex::trim(text_of(sle_sqlserver)) == std::string()) {
    runvex::show_message_box(std::string("提示"),
                             std::string("在本台机器上找不到MSS SQL Server, \r\n"
                                         "运行此程序需要安装MSS SQL Server。"));
  }

  if (release.reads_sql_path) {
    runvex::registry_get_value(std::string(kSetupKey), std::string("SQLPath"),
                               runvex::RegistryValueKind::string, ls_tmp);
    set_text(sle_sqlpath, ls_tmp);
  }
  runvex::registry_get_value(std::string(kSetupKey), std::string("SQLDataRoot"),
                             runvex::RegistryValueKind::string, ls_tmp);
  if (release.data_root_falls_back_to_d &&
      runvex::position_of(ls_tmp, std::string(":")) == runvex::Long(0)) {
    ls_tmp = std::string("D:");
  }
  set_text(sle_sqldbpath, join(ls_tmp, std::string("\\data")));

  ls_tmp = runvex::fill_string(std::string(" "), 1024);
  GetCurrentDirectoryA(runvex::Integer(1024), ls_tmp);
  set_text(sle_sourcedb,
           join(join(join(ls_tmp, std::string("\\")), is_dbname), std::string(".dat")));

  set_text(sle_sa, std::string("sa"));
  set_text(sle_password, std::string());
}

}  // namespace tarvik
