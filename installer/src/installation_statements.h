// installation_statements.h: the SQL texts that the installation sends, one function each.
//
// Each function builds one statement from its values for a release (owner prefix of the
// login procedures, file sizes, product literal). For ordinary values (names of letters,
// digits and "_") the texts are exactly the installer's historical ones. Any other value is
// placed so that the server receives exactly that value as one name or one string, and can
// never change the statement around it:
// - inside a quoted literal every single quote is doubled;
// - a name that stands bare (the database after Drop DATABASE, CREATE DATABASE, RESTORE
//   DATABASE and use) stays bare when it is a regular identifier and is otherwise put in
//   brackets with "]" doubled;
// - the login after sp_droplogin stays bare when it is a regular identifier and is otherwise
//   an N'...' literal;
// - the values of the quoted literals of sp_addlogin get the N prefix when they hold a
//   character outside ASCII, so that the server does not narrow them to its code page.
#pragma once

#include <string>
#include <string_view>

#include "release.h"
#include "runvex/types.h"

namespace tarvik {

// The installation's statements, in the order the procedure sends them. Most are built by
// the function of the same name below.
enum class InstallationStatement {
  look_up_database,   // detection_query
  count_connections,  // in_use_query
  drop_database,
  drop_login,
  add_login,
  add_server_role,
  add_fixed_login,
  add_fixed_login_role,
  create_database,
  restore_database,
  set_default_database,
  use_database,
  delete_chain_mode_row,
  insert_single_store_row,  // insert_chain_mode_row(ChainMode::single_store)
  insert_headquarters_row,  // insert_chain_mode_row(ChainMode::headquarters)
  insert_branch_row,        // insert_chain_mode_row(ChainMode::branch)
};

// look_up_database: whether a database of that name exists; one input place, the database
// name.
std::string_view detection_query();
// count_connections: connections of a login to a database; input places: the login, then the
// database.
std::string_view in_use_query();
// Remove the old database and the product login.
std::string drop_database(std::string_view dbname);
std::string drop_login(const Release&, std::string_view logid);
// Add the product login and give it the sysadmin role.
std::string add_login(const Release&, std::string_view logid, std::string_view password);
std::string add_server_role(const Release&, std::string_view logid);
// The release's fixed login, with its role.
std::string add_fixed_login(const Release&);
std::string add_fixed_login_role(const Release&);
// The new database with its data and log files in `data_folder`, joined by one "\".
std::string create_database(const Release&, std::string_view dbname, std::string_view data_folder);
// The template backup restored over that database, its two files moved onto the ones that
// create_database made.
std::string restore_database(const Release&, std::string_view dbname, std::string_view backup_file,
                             std::string_view data_folder);
// The login's default database, and the switch to it.
std::string set_default_database(const Release&, std::string_view logid, std::string_view dbname);
std::string use_database(std::string_view dbname);

// The store-chain mode row of t_sys_system, deleted and written again.
std::string_view delete_chain_mode_row();
enum class ChainMode { single_store, headquarters, branch };  // rb_1, rb_2, rb_3
std::string_view insert_chain_mode_row(ChainMode);

// The client alias written after success (registry store, string kind): SQL Server clients
// on this machine reach the local server under the product name over TCP/IP.
inline constexpr std::string_view client_alias_key =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Client\\ConnectTo";
inline constexpr std::string_view client_alias_value = "DBMSSOCN,127.0.0.1,1433";
// Value name: the release's product literal. Returns registry_set_value's result.
runvex::Long write_client_alias(const Release&);

// How values are placed.

// Whether `name` may stand bare: a letter, "_" first (ASCII letters, and letters of the common
// scripts outside ASCII: Latin, Greek, Cyrillic, CJK, kana, Hangul), then letters, digits,
// "_", "@", "#", "$"; at most 128 characters; not a reserved word of Transact-SQL. A name
// starting with "@" or "#" is not taken as bare, since the server would read a variable or a
// temporary object.
bool is_regular_identifier(std::string_view name);
// `name` bare when regular, else in brackets with "]" doubled.
std::string sql_name(std::string_view name);
// `value` with each single quote doubled: the inside of a quoted literal.
std::string sql_string_body(std::string_view value);
// `value` as a quoted literal: '...', or N'...' when it holds a byte outside ASCII.
std::string sql_string(std::string_view value);
// A procedure argument written bare when it is a regular identifier, else as N'...'.
std::string sql_procedure_argument(std::string_view value);

}  // namespace tarvik
