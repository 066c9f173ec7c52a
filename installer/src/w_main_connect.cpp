// w_main_connect.cpp: connecting the installer's transaction object to the server's master
// database under a login the caller names.
#include <string>

#include "runvex/object.h"
#include "runvex/sql_driver.h"
#include "runvex/text.h"
#include "runvex/transaction.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {

namespace {

// Each use of a null object reference raises 20502; when that is handled, the statement that
// used it is skipped and the function goes on with the next one.
template <class Statement>
void through(const void* reference, Statement statement) {
  if (runvex::ensure_object(reference)) statement();
}

}  // namespace

// Every call drops the connection that `sqlca` held before connecting again, so a failed call
// leaves it disconnected. The properties set here stay on `sqlca` whatever the outcome.
runvex::Boolean w_main::wf_connect_db(const runvex::String& as_logid) {
  const Release& release = this->release();
  runvex::Transaction* sqlca = app_.sqlca();

  through(sqlca, [&] { sqlca->sql_disconnect(); });
  through(sqlca, [&] { sqlca->dbms = std::string(runvex::kSqlServerDbms); });
  if (release.connects_to_local_server) {
    through(sqlca, [&] { sqlca->server_name = std::string("."); });
  } else {
    through(sqlca,
            [&] { through(sle_sqlserver, [&] { sqlca->server_name = sle_sqlserver->text(); }); });
  }
  through(sqlca, [&] { sqlca->database = std::string("master"); });
  through(sqlca, [&] { sqlca->log_id = as_logid; });
  // The product login always connects with its own password, whatever was typed; a null on
  // either side is no match.
  through(sqlca, [&] {
    if (sqlca->log_id && is_logid && *sqlca->log_id == *is_logid) {
      sqlca->log_pass = is_pass;
    } else {
      through(sle_password, [&] { sqlca->log_pass = sle_password->text(); });
    }
  });
  through(sqlca, [&] { sqlca->auto_commit = true; });
  through(sqlca, [&] { sqlca->sql_connect(); });

  bool refused = false;
  through(sqlca, [&] { refused = sqlca->sql_code && *sqlca->sql_code != runvex::kSqlSuccess; });
  if (refused) {
    runvex::show_message_box(app_.gs_appname(), std::string("不能连接到数据库。"));
    return false;
  }
  if (release.logs_connection) {
    through(mle_1, [&] {
      mle_1->set_text(
          runvex::string_concat(runvex::string_concat(mle_1->text(), std::string("连接数据库成功")),
                                std::string("\r\n")));
    });
  }
  return true;
}

}  // namespace tarvik
