// release.h: the values and behaviours that separate the two installer programs.
//
// Both programs are built from one set of classes; everything that differs between
// release 7.20 (`tarvik_v720`) and release 7.15 (`tarvik`) is a field of `Release`,
// and the code asks these fields instead of comparing version strings.
#pragma once

#include <span>
#include <string_view>

#include "control_design.h"

namespace tarvik {

struct Release {
  // The three release globals that the application object's `open` sets.
  std::string_view version;        // gs_version
  std::string_view display_name;   // gs_appname: title of w_main and of several boxes
  std::string_view database_name;  // gs_dbname: default product database name

  // The product name written out as a literal where the code does not read
  // gs_dbname: the default product login, the fixed second login, the restore's
  // logical file names and the client alias name.
  std::string_view product_literal;

  // Main window: its design size in window units and its controls in creation
  // order. The form's differences (the chain-mode buttons, the folder button, the
  // installation path field, the hidden log, the texts) are all in `controls`.
  int window_width = 0;
  int window_height = 0;
  std::span<const ControlDesign> controls;
  bool narrows_window = false;  // `open` narrows the window to hide the log

  // Form defaults.
  bool reads_sql_path = false;             // "SQLPath" into sle_sqlpath
  bool data_root_falls_back_to_d = false;  // a data root without ":" becomes "D:"

  // Server connection.
  bool connects_to_local_server = false;  // server name "." whatever the form holds
  bool logs_connection = false;           // a successful connection adds a log line

  // Installation statements and reporting.
  std::string_view procedure_owner;  // prefix of the login procedures: "dbo." or none
  int data_file_size_mb = 0;         // initial sizes in CREATE DATABASE
  int log_file_size_mb = 0;
  bool drop_failure_shows_error_text = false;  // status line after a failed drop
  bool failure_mark_shows_error_text = false;  // "    安装失败:" + error, else "    安装失败。"
  bool writes_chain_mode = false;              // the Is_Distributed row
  bool use_status_examined = false;            // a failed `use` fails the installation
};

// The password of the product logins (the one the form proposes and the fixed second
// login's), the same in both releases.
inline constexpr std::string_view kProductPassword = "tamblio";

// Release 7.20, the program tarvik_v720.
extern const Release release_720;

// Release 7.15, the program tarvik.
extern const Release release_715;

}  // namespace tarvik
