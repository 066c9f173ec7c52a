// w_main_install.cpp: the installation procedure of the main window: from the
// template backup and the administrator's login to a restored product database,
// its logins, its chain-mode row and the client alias.
#include <string>
#include <string_view>

#include "installation_statements.h"
#include "runvex/file_system.h"
#include "runvex/object.h"
#include "runvex/standard_objects.h"
#include "runvex/transaction.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_input_check_num.h"
#include "w_main.h"

namespace tarvik {

namespace {

using runvex::Control;
using runvex::Long;
using runvex::String;

// The backup is copied to a fixed place the server can read before it is restored.
constexpr const char* kTemporaryCopy = "c:\\kq.tmp";

// A text as the statements take it: null counts as empty.
std::string_view view(const String& s) { return s ? std::string_view(*s) : std::string_view(); }

// Statuses: null passes every test.
bool status_is(const Long& code, std::int32_t value) { return code && *code == value; }
bool status_failed(const Long& code) { return code && *code != 0; }

// The procedure's view of its window's controls and of `sqlca`: each use goes
// through the reference, which raises 20502 when it is null; when that is handled,
// the use is skipped and a read gives null.
class Procedure {
 public:
  explicit Procedure(w_main& window) : window_(window), app_(window.application()) {}

  String text_of(const Control* control) const {
    return runvex::ensure_object(control) ? control->text() : String();
  }
  bool checked(const Control* control) const {
    return runvex::ensure_object(control) && control->checked();
  }
  void set_text(Control* control, const String& text) const {
    if (runvex::ensure_object(control)) control->set_text(text);
  }

  // The status line and the log. Appending keeps the log's text; a null text adds
  // nothing, so the log is never lost.
  void status(const std::string& text) const { set_text(window_.st_info, text); }
  void log(const String& text) const {
    Control* mle = window_.mle_1;
    if (!runvex::ensure_object(mle)) return;
    mle->set_text(std::string(view(mle->text())) + std::string(view(text)));
  }
  void report(const std::string& text) const {
    status(text);
    log(std::string(view(text_of(window_.st_info))) + "\r\n");
  }

  runvex::Transaction* sqlca() const {
    runvex::Transaction* t = app_.sqlca();
    return runvex::ensure_object(t) ? t : nullptr;
  }
  void execute(const String& statement) const {
    if (runvex::Transaction* t = sqlca()) t->sql_execute_immediate(statement);
  }
  void disconnect() const {
    if (runvex::Transaction* t = sqlca()) t->sql_disconnect();
  }
  Long code() const {
    runvex::Transaction* t = sqlca();
    return t ? t->sql_code : Long();
  }
  String error_text() const {
    runvex::Transaction* t = sqlca();
    return t ? t->sql_error_text : String();
  }

 private:
  w_main& window_;
  tarvik_pos& app_;
};

}  // namespace

// Every statement commits on its own, so a failure leaves the server as far as the
// installation got; the status line and the log tell how far.
runvex::Boolean w_main::wf_installdb() {
  const Release& release = this->release();
  const Procedure p(*this);
  String ls_sql = std::string();
  String ls_temp = std::string();
  String ls_sourcedbfile = std::string(kTemporaryCopy);
  runvex::Integer li_num = 0;
  String ls_ret = std::string("0");

  auto failure_ending = [&]() -> runvex::Boolean {
    const std::string mark = release.failure_mark_shows_error_text
                                 ? "    安装失败:" + std::string(view(p.error_text()))
                                 : std::string("    安装失败。");
    p.status(std::string(view(p.text_of(st_info))) + mark);
    p.log(std::string(view(p.text_of(st_info))) + "\r\n");
    p.log(std::string(view(p.error_text())) + "\r\n");
    p.disconnect();
    runvex::show_message_box(std::string("警告"), std::string("安装新数据库失败。"));
    runvex::set_mouse_pointer(runvex::MousePointer::arrow);
    return false;
  };
  auto drop_failed = [&]() -> runvex::Boolean {
    std::string text = "删除旧数据库及相关信息失败！";
    if (release.drop_failure_shows_error_text) text += view(p.error_text());
    p.status(text);
    return failure_ending();
  };
  // The temporary copy, when one is there, made writable and removed.
  auto remove_temporary_copy = [&] {
    if (runvex::file_exists(ls_sourcedbfile) != true) return;
    SetFileAttributesA(ls_sourcedbfile, 0);
    DeleteFileA(ls_sourcedbfile);
  };

  runvex::set_mouse_pointer(runvex::MousePointer::hourglass);
  if (runvex::Transaction* t = p.sqlca()) t->auto_commit = true;

  if (runvex::file_exists(p.text_of(sle_sourcedb)) != true) {
    runvex::show_message_box(std::string("提示"), std::string("请选择数据库文件"));
    return false;
  }

  p.report("开始安装系统数据库...");
  p.report("正在连接数据库服务器...");
  if (wf_connect_db(p.text_of(sle_sa)) != true) return false;

  p.report("检测旧数据库及相关信息...");
  if (runvex::Transaction* t = p.sqlca()) {
    t->sql_select_into(detection_query(), {is_dbname}, ls_temp);
  }
  const Long detected = p.code();
  if (status_is(detected, -1)) return failure_ending();
  if (status_is(detected, 0)) {
    // An old product database: only the shown code confirmed lets it go.
    runvex::open_window(input_check_num_window, app_);
    runvex::Message* message = app_.message();
    ls_ret = runvex::ensure_object(message) ? message->string_parm() : String();
    runvex::set_mouse_pointer(runvex::MousePointer::hourglass);
    if (ls_ret != std::string("1")) {
      p.disconnect();
      return false;
    }

    p.report("检测旧数据库是否正在使用中...");
    if (runvex::Transaction* t = p.sqlca()) {
      t->sql_select_into(in_use_query(), {is_logid, is_dbname}, li_num);
    }
    if (li_num && *li_num > 0) {
      runvex::show_message_box(
          std::string("警告"),
          std::string("旧数据库正在被使用，请让所有用户退出应用系统，然后继续此操作。"));
      p.report("旧数据库正在被使用，不能安装新数据库。");
      p.disconnect();
      return false;
    }

    ls_sql = drop_database(view(is_dbname));
    p.report("删除旧数据库及相关信息...");
    p.execute(ls_sql);
    if (status_is(p.code(), -1)) return drop_failed();

    ls_sql = drop_login(release, view(is_logid));
    p.execute(ls_sql);
    if (status_is(p.code(), -1)) return drop_failed();
  }

  // A login that is there already is refused unnoticed; only the role must take.
  p.report("开始创建新数据库...");
  ls_sql = add_login(release, view(is_logid), view(is_pass));
  p.execute(ls_sql);
  ls_sql = add_server_role(release, view(is_logid));
  p.execute(ls_sql);
  if (status_failed(p.code())) return failure_ending();
  ls_sql = add_fixed_login(release);
  p.execute(ls_sql);
  ls_sql = add_fixed_login_role(release);
  p.execute(ls_sql);

  // The rest runs as the product login; its refusal shows its own box first.
  p.disconnect();
  wf_connect_db(is_logid);
  if (status_failed(p.code())) return failure_ending();

  const String data_folder = p.text_of(sle_sqldbpath);
  ls_sql = create_database(release, view(is_dbname), view(data_folder));
  p.execute(ls_sql);
  if (status_failed(p.code())) return failure_ending();

  p.report("安装系统信息...");
  remove_temporary_copy();
  String source = p.text_of(sle_sourcedb);
  if (CopyFileA(source, ls_sourcedbfile, false) != true) {
    runvex::show_message_box(app_.gs_appname(), std::string("不能写文件到磁盘。"));
    return failure_ending();
  }

  p.status("装载系统模板数据库...");
  ls_sql = restore_database(release, view(is_dbname), view(ls_sourcedbfile), view(data_folder));
  p.execute(ls_sql);
  if (status_failed(p.code())) return failure_ending();

  p.log(std::string("创建系统用户信息...\r\n"));
  ls_sql = set_default_database(release, view(is_logid), view(is_dbname));
  p.execute(ls_sql);
  if (status_failed(p.code())) return failure_ending();
  ls_sql = use_database(view(is_dbname));
  p.execute(ls_sql);
  if (release.use_status_examined && status_failed(p.code())) return failure_ending();

  if (release.writes_chain_mode) {
    // The status judged is the last statement's: the insert, or the delete alone
    // when no mode is chosen.
    if (runvex::Transaction* t = p.sqlca()) {
      t->sql_delete(delete_chain_mode_row());
      if (p.checked(rb_1)) {
        t->sql_insert(insert_chain_mode_row(ChainMode::single_store));
      } else if (p.checked(rb_2)) {
        t->sql_insert(insert_chain_mode_row(ChainMode::headquarters));
      } else if (p.checked(rb_3)) {
        t->sql_insert(insert_chain_mode_row(ChainMode::branch));
      }
    }
    p.log(std::string("设置连锁模式\r\n"));
    if (status_failed(p.code())) return failure_ending();
  }

  p.disconnect();
  p.report("安装新数据库成功！");
  write_client_alias(release);
  remove_temporary_copy();
  runvex::set_mouse_pointer(runvex::MousePointer::arrow);
  if (runvex::ensure_object(cb_1)) cb_1->set_enabled(false);
  runvex::show_message_box(app_.gs_appname(), std::string("安装新数据库成功！"));
  return true;
}

}  // namespace tarvik
