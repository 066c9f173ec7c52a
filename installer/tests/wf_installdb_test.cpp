// wf_installdb_test.cpp: the installation procedure in both releases: every early
// stop, every failing step, the chain mode and the success ending, checked by the
// status line, the log, the boxes, the statements, the pointer and the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "installation_statements.h"
#include "installer_fixture.h"
#include "release.h"
#include "runvex/registry_store.h"
#include "runvex/scripted_sql_driver.h"
#include "runvex/scripted_ui.h"
#include "runvex/sql_driver.h"
#include "runvex/transaction.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using runvex::MousePointer;
using runvex::ScriptedSqlAnswer;
using runvex::ScriptedSqlDriver;
using runvex::ScriptedUi;
using testing::InstallerTest;
using testing::ScopedEnv;

// The pointer is busy while the procedure works and an arrow when it ends or hands over to the
// dialog, so a run with the dialog shows two busy spells.
constexpr MousePointer kBusy = MousePointer::hourglass;
constexpr MousePointer kNormal = MousePointer::arrow;
// Typed into sle_sqldbpath by install() and expected inside the CREATE and RESTORE statements.
constexpr const char* kFolder = "D:\\sqldata";
// The template file's contents; a temporary copy that a case leaves behind must hold exactly these
// bytes.
constexpr const char* kTemplateBytes = "TEMPLATE BACKUP\x01\x02\x03";
// tarvik.ini names the database and the login apart, so a swap shows.
constexpr const char* kIni = "[database]\r\ndatabasename=kdb\r\nlogid=klog\r\n";

using testing::Box;

// Expected boxes as title and text. kMismatch comes from the dialog's own check and has an empty
// title.
const Box kSelectFile{"提示", "请选择数据库文件"};
const Box kCannotConnect{"KantaraV720", "不能连接到数据库。"};
const Box kInUse{"警告", "旧数据库正在被使用，请让所有用户退出应用系统，然后继续此操作。"};
const Box kCannotWrite{"KantaraV720", "不能写文件到磁盘。"};
const Box kFailed{"警告", "安装新数据库失败。"};
const Box kSucceeded{"KantaraV720", "安装新数据库成功！"};
const Box kSucceeded715{"KantaraV7.15[标准版]", "安装新数据库成功！"};
const Box kMismatch{"", "校验码输入不正确，请重新输入"};

// Reported lines and log lines, as the log shows them.
constexpr const char* kStart = "开始安装系统数据库...";
// Status lines and log lines share these texts; each line is appended to the log ending in CR LF.
constexpr const char* kConnecting = "正在连接数据库服务器...";
constexpr const char* kConnected = "连接数据库成功";
constexpr const char* kDetecting = "检测旧数据库及相关信息...";
constexpr const char* kCheckingUse = "检测旧数据库是否正在使用中...";
constexpr const char* kInUseLine = "旧数据库正在被使用，不能安装新数据库。";
constexpr const char* kDropping = "删除旧数据库及相关信息...";
constexpr const char* kDropFailed = "删除旧数据库及相关信息失败！";
constexpr const char* kCreating = "开始创建新数据库...";
constexpr const char* kSystemInfo = "安装系统信息...";
constexpr const char* kLoading = "装载系统模板数据库...";
constexpr const char* kUsers = "创建系统用户信息...";
constexpr const char* kChainMode = "设置连锁模式";
constexpr const char* kSuccess = "安装新数据库成功！";
// failed() puts this between a step's line and the server's error text.
constexpr const char* kMark = "    安装失败:";

// The statements of the road by their names, for the values of kIni and kFolder.
std::string statement(const Release& r, InstallationStatement step) {
  // Procedure calls get the release's procedure_owner prefix, and the fixed login is named by its
  // product_literal.
  const std::string owner(r.procedure_owner);
  const std::string fixed(r.product_literal);
  switch (step) {
    case InstallationStatement::look_up_database:
      // Texts are compared whole, so spacing and the trailing blank belong to the expectation.
      return "select name from master.dbo.sysdatabases where name ='kdb' ";
    case InstallationStatement::count_connections:
      return "select count ( a.spid ) from master.dbo.sysprocesses a , master.dbo.sysdatabases b "
             "where a.dbid =b.dbid and a.loginame ='klog' and b.name ='kdb' ";
    case InstallationStatement::drop_database:
      return "Drop DATABASE kdb";
    case InstallationStatement::drop_login:
      return owner + "sp_droplogin klog";
    case InstallationStatement::add_login:
      return owner + "sp_addlogin 'klog','tamblio'";
    case InstallationStatement::add_server_role:
      return owner + "sp_addsrvrolemember N'klog', sysadmin";
    case InstallationStatement::add_fixed_login:
      return owner + "sp_addlogin '" + fixed + "','tamblio'";
    case InstallationStatement::add_fixed_login_role:
      return owner + "sp_addsrvrolemember '" + fixed + "', sysadmin";
    case InstallationStatement::create_database:
      // These two come from the production builders, so a change to their format is followed here
      // automatically.
      return create_database(r, "kdb", kFolder);
    case InstallationStatement::restore_database:
      // c:\kq.tmp is the temporary copy as the server sees it; the fixture maps drive C to
      // drive_c_.
      return restore_database(r, "kdb", "c:\\kq.tmp", kFolder);
    case InstallationStatement::set_default_database:
      return "exec " + owner + "sp_defaultdb N'klog', N'kdb'";
    case InstallationStatement::use_database:
      return "use kdb";
    case InstallationStatement::delete_chain_mode_row:
      return "Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ";
    case InstallationStatement::insert_single_store_row:
      return std::string(insert_chain_mode_row(ChainMode::single_store));
    case InstallationStatement::insert_headquarters_row:
      return std::string(insert_chain_mode_row(ChainMode::headquarters));
    case InstallationStatement::insert_branch_row:
      return std::string(insert_chain_mode_row(ChainMode::branch));
  }
  // Reached only for a value outside the enumerators, where "?" then fails any comparison.
  return "?";
}

// Maps steps to their texts in order, so a road reads as the expected statement log.
std::vector<std::string> road(std::initializer_list<InstallationStatement> steps,
                              const Release& r = release_720) {
  std::vector<std::string> texts;
  for (InstallationStatement step : steps) texts.push_back(statement(r, step));
  return texts;
}

// Scripted answers: each statement containing the fragment gets the answer.
using Answers = std::vector<std::pair<std::string, ScriptedSqlAnswer>>;

// An answer that carries only a status code and an error text.
ScriptedSqlAnswer status(runvex::Long code, std::string text = "") {
  ScriptedSqlAnswer answer;
  answer.code = code;
  answer.error_text = std::move(text);
  return answer;
}
// Status -1, the value the cases below treat as a failed step.
ScriptedSqlAnswer error(std::string text) { return status(-1, std::move(text)); }
// What the in-use query counts.
ScriptedSqlAnswer connections(std::int64_t count) {
  ScriptedSqlAnswer answer;
  answer.value = count;
  return answer;
}
// Status 100 to the lookup means no old database is found, so cases using it skip the dialog and
// the drops.
const std::pair<std::string, ScriptedSqlAnswer> kNoOldDatabase{"select name from", status(100)};

// How the user answers the confirmation dialog.
enum class Dialog { confirm, cancel, close, wrong_then_cancel };

// Returns a script for the next window opened.
runvex::ScriptedUi::WindowScript dialog_script(Dialog answer) {
  return [answer](runvex::Window& w) {
    runvex::Control& entry = *w.find_control("sle_1");
    switch (answer) {
      case Dialog::confirm:
        // Copies the code shown in st_4 into sle_1 before OK, so the check always matches.
        ScriptedUi::type(entry, w.find_control("st_4")->text().value_or("?"));
        ScriptedUi::click(*w.find_control("cb_ok"));
        break;
      case Dialog::cancel:
        ScriptedUi::click(*w.find_control("cb_cancel"));
        break;
      case Dialog::close:
        break;  // closed another way when the script ends
      case Dialog::wrong_then_cancel:
        // The wrong code brings the mismatch box and the dialog stays open, so cancel can still be
        // clicked.
        ScriptedUi::type(entry, "x");
        ScriptedUi::click(*w.find_control("cb_ok"));
        ScriptedUi::click(*w.find_control("cb_cancel"));
        break;
    }
  };
}

// What one run of the procedure did.
struct Outcome {
  // result is wf_installdb's return value; status is st_info's text after the run.
  runvex::Boolean result;
  runvex::String status;
  std::string log_added;  // what the run appended to the log
  bool log_kept = false;  // the log still starts with its earlier text
  std::vector<Box> boxes;
  std::vector<MousePointer> pointers;
  // Windows opened during this run; the confirmation dialog appears as w_input_check_num.
  std::vector<std::string> windows;
  // Expected enabled after a failure and disabled after a success.
  bool cb_1_enabled = false;
  // Whether the application's own transaction object is still connected after the run.
  bool connected = false;
};

// Joins lines as the log holds them, each ending in CR LF; an empty list gives an empty string.
std::string lines(const std::vector<std::string>& log) {
  std::string text;
  for (const std::string& line : log) text += line + "\r\n";
  return text;
}

class InstallDbTest : public InstallerTest {
 protected:
  // Members are built in declaration order, so server_ exists before installed_ installs it, and
  // RUNVEX_DRIVE_C points drive C at drive_c_ for the fixture's lifetime.
  InstallDbTest()
      : drive_c_(dir() / "c"),
        template_(dir() / "template.dat"),
        installed_(server_.install()),
        drive_("RUNVEX_DRIVE_C", drive_c_.string()) {
    // The folder must exist for the copy to be written; CopyThatCannotBeWrittenFails points the
    // variable elsewhere to break this.
    fs::create_directory(drive_c_);
    std::ofstream(template_, std::ios::binary) << kTemplateBytes;
    // Each test starts from kIni, so the statements name kdb and klog.
    write_ini(kIni);
  }

  // Opens the main window of `release` with the template and data folder filled in,
  // lets `form` change the form, and runs the procedure `runs` times; the dialog,
  // when it opens, is answered by `dialogs` in order.
  std::vector<Outcome> install(const Release& release, const std::function<void(w_main&)>& form,
                               const std::vector<Dialog>& dialogs = {}, int runs = 1) {
    std::vector<Outcome> outcomes;
    run_installer(release, ui_, [&](w_main& w) {
      // Set before form runs, so a case's form can replace the template path or change the
      // chain-mode buttons.
      w.sle_sourcedb->set_text(template_.string());
      w.sle_sqldbpath->set_text(std::string(kFolder));
      if (form) form(w);
      // Scripts are queued before any run, so each opening of the dialog takes the next answer in
      // order.
      for (Dialog answer : dialogs) ui_.add_window_script(dialog_script(answer));
      for (int i = 0; i < runs; ++i) outcomes.push_back(run_once(w));
    });
    return outcomes;
  }

  // Counts taken before the call let the outcome hold only what this run added to the UI's
  // records, which are shared across runs.
  Outcome run_once(w_main& w) {
    const std::size_t boxes = ui_.message_boxes().size();
    const std::size_t pointers = ui_.pointer_changes().size();
    const std::size_t windows = ui_.windows_opened().size();
    const std::string log_before = w.mle_1->text().value();
    Outcome o;
    o.result = w.wf_installdb();
    o.status = w.st_info->text();
    const std::string log = w.mle_1->text().value_or("<null>");
    // The old log must be a prefix of the new one. The substring starts at the smaller size, so a
    // shorter log yields an empty addition instead of std::out_of_range.
    o.log_kept = log.compare(0, log_before.size(), log_before) == 0;
    o.log_added = log.substr(std::min(log.size(), log_before.size()));
    // Boxes from index `boxes` onward belong to this run.
    for (auto it = ui_.message_boxes().begin() + boxes; it != ui_.message_boxes().end(); ++it) {
      o.boxes.push_back({it->title, it->text});
    }
    o.pointers.assign(ui_.pointer_changes().begin() + pointers, ui_.pointer_changes().end());
    o.windows.assign(ui_.windows_opened().begin() + windows, ui_.windows_opened().end());
    o.cb_1_enabled = w.cb_1->enabled();
    // Read from the application's transaction; the test also checks the driver's own view.
    o.connected = w.application().sqlca()->connected();
    return o;
  }

  // Where the procedure's c:\kq.tmp lands through the drive mapping.
  fs::path temporary_copy() const { return drive_c_ / "kq.tmp"; }

  // Reads the whole file in binary; a missing file reads as empty.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path drive_c_;
  fs::path template_;
  ScriptedSqlDriver server_;
  // Keeps server_ installed as the SQL driver until the fixture ends.
  runvex::ScopedSqlDriver installed_;
  // Restores RUNVEX_DRIVE_C when the fixture ends.
  ScopedEnv drive_;
  ScriptedUi ui_;
};

// One run from a fresh window: its answers and its whole outcome.
struct Case {
  const char* label = "";
  const Release* release = &release_720;
  Answers answers = {};
  // Answers successive connects in order; a default ScriptedSqlAnswer lets a connect succeed, as
  // the first one in reconnection_refused does.
  std::vector<ScriptedSqlAnswer> connects = {};
  std::vector<Dialog> dialogs = {};
  // Runs after the template and folder are set; null leaves the form as is.
  std::function<void(w_main&)> form = nullptr;
  bool result = false;
  std::string status = "";
  std::vector<std::string> log = {};
  std::vector<Box> boxes = {};
  // Every statement the server received, in order and compared whole.
  std::vector<std::string> statements = {};
  // Only the pointer changes that wf_installdb itself made during the run.
  std::vector<MousePointer> pointers = {};
  bool dialog_opened = false;
  bool copy_left = false;  // the temporary copy is still on disk
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class InstallCaseTest : public InstallDbTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InstallCaseTest, RunsItsRoad) {
  const Case& c = GetParam();
  for (const auto& [fragment, answer] : c.answers) {
    server_.answer_statements_containing(fragment, answer);
  }
  for (const ScriptedSqlAnswer& answer : c.connects) server_.answer_connect(answer);

  // Each case makes exactly one run; at() throws if install made none.
  Outcome o = install(*c.release, c.form, c.dialogs).at(0);

  EXPECT_EQ(o.result, runvex::Boolean(c.result));
  EXPECT_EQ(o.status, runvex::String(c.status));
  EXPECT_TRUE(o.log_kept);
  EXPECT_EQ(o.log_added, lines(c.log));
  EXPECT_EQ(o.boxes, c.boxes);
  // The whole statement log is compared, so an extra or missing statement fails the case.
  EXPECT_EQ(server_.statement_texts(), c.statements);
  EXPECT_EQ(o.pointers, c.pointers);
  // The dialog opens once at most, and only in the cases where an old database is found.
  EXPECT_EQ(o.windows, c.dialog_opened ? std::vector<std::string>{"w_input_check_num"}
                                       : std::vector<std::string>{});
  // Whatever the ending, nothing stays connected.
  EXPECT_FALSE(o.connected);
  EXPECT_FALSE(server_.connected());
  // The button is left enabled exactly when the run failed.
  EXPECT_EQ(o.cb_1_enabled, !c.result);
  // Up to CREATE DATABASE the administrator's connection, from there the product
  // login's.
  bool product = false;
  for (const runvex::ScriptedSqlStatement& s : server_.statements()) {
    // Turns on at the first CREATE DATABASE and stays on: connection 0 is the administrator's and
    // 1 is the product login's.
    product = product || s.text.starts_with("CREATE DATABASE");
    EXPECT_EQ(s.connection, product ? 1u : 0u) << s.text;
  }
  // symlink_status makes a dangling link count as present. copy_left marks failures after the copy
  // was written, while successful runs remove the copy.
  EXPECT_EQ(fs::exists(fs::symlink_status(temporary_copy())), c.copy_left);
  if (c.copy_left) {
    EXPECT_EQ(read(temporary_copy()), kTemplateBytes);
  }
}

// The log of a run that reached the product login's connection (release 7.20).
std::vector<std::string> log_720(bool old_database, std::vector<std::string> tail) {
  // Lines up to the product login's connection. The use-check and drop lines appear only with an
  // old database, and kConnected repeats after kCreating once the second connection succeeds; tail
  // follows.
  std::vector<std::string> log = {kStart, kConnecting, kConnected, kDetecting};
  if (old_database) log.insert(log.end(), {kCheckingUse, kDropping});
  log.insert(log.end(), {kCreating, kConnected});
  log.insert(log.end(), tail.begin(), tail.end());
  return log;
}

// For example, failed(kCreating, "no role") joins kCreating, kMark and "no role". The drop cases
// pass kDropFailed plus the error as the step, so the error text shows twice.
std::string failed(const std::string& step, const std::string& error) {
  return step + kMark + error;
}

// Clears all three chain-mode buttons, then clicks the chosen one; nullptr leaves none checked,
// which drops the insert from the road.
void check_only(w_main& w, runvex::RadioButton* chosen) {
  for (runvex::RadioButton* rb : {w.rb_1, w.rb_2, w.rb_3}) rb->set_checked(false);
  if (chosen) ScriptedUi::click(*chosen);
}

std::vector<Case> cases() {
  using enum InstallationStatement;
  // The administrator's statements when no old database is found: the lookup, then both logins,
  // each added and given sysadmin.
  const std::vector<std::string> new_db_admin =
      road({look_up_database, add_login, add_server_role, add_fixed_login, add_fixed_login_role});
  // Returns a followed by b; a is taken by value, so the caller's vector is untouched.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The 7.20 success log without an old database, shared by several cases.
  const std::vector<std::string> success_log =
      log_720(false, {kSystemInfo, kUsers, kChainMode, kSuccess});
  // A missing template stops before any connection, with only kSelectFile and the busy pointer. A
  // drop fails only on -1. Release 7.15 logs no kConnected, sends no chain-mode statements and
  // does not judge use. Its failure status ends in a fixed suffix, and the server error goes to
  // the log only.
  return {
      {.label = "template_missing",
       .form = [](w_main& w) { w.sle_sourcedb->set_text(std::string("/no/such/template.dat")); },
       .status = "",
       .boxes = {kSelectFile},
       .pointers = {kBusy}},
      {.label = "administrator_refused",
       .connects = {error("Login failed for user 'sa'.")},
       .status = kConnecting,
       .log = {kStart, kConnecting},
       .boxes = {kCannotConnect},
       .pointers = {kBusy}},
      {.label = "detection_error",
       .answers = {{"select name from", error("no master")}},
       .status = failed(kDetecting, "no master"),
       .log = {kStart, kConnecting, kConnected, kDetecting, failed(kDetecting, "no master"),
               "no master"},
       .boxes = {kFailed},
       .statements = road({look_up_database}),
       .pointers = {kBusy, kNormal}},
      // No old database: no dialog, no drops; the login that is there already is
      // refused unnoticed.
      {.label = "no_old_database",
       .answers = {kNoOldDatabase, {"sp_addlogin 'klog'", error("login exists")}},
       .result = true,
       .status = kSuccess,
       .log = success_log,
       .boxes = {kSucceeded},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row, insert_single_store_row})),
       .pointers = {kBusy, kNormal}},
      {.label = "old_database_confirmed",
       .answers = {{"count ( a.spid )", connections(0)}},
       .dialogs = {Dialog::confirm},
       .result = true,
       .status = kSuccess,
       .log = log_720(true, {kSystemInfo, kUsers, kChainMode, kSuccess}),
       .boxes = {kSucceeded},
       .statements = road({look_up_database, count_connections, drop_database, drop_login,
                           add_login, add_server_role, add_fixed_login, add_fixed_login_role,
                           create_database, restore_database, set_default_database, use_database,
                           delete_chain_mode_row, insert_single_store_row}),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      {.label = "dialog_cancelled",
       .dialogs = {Dialog::cancel},
       .status = kDetecting,
       .log = {kStart, kConnecting, kConnected, kDetecting},
       .statements = road({look_up_database}),
       .pointers = {kBusy, kNormal, kBusy},
       .dialog_opened = true},
      {.label = "dialog_closed_another_way",
       .dialogs = {Dialog::close},
       .status = kDetecting,
       .log = {kStart, kConnecting, kConnected, kDetecting},
       .statements = road({look_up_database}),
       .pointers = {kBusy, kBusy},
       .dialog_opened = true},
      {.label = "dialog_wrong_code_then_cancel",
       .dialogs = {Dialog::wrong_then_cancel},
       .status = kDetecting,
       .log = {kStart, kConnecting, kConnected, kDetecting},
       .boxes = {kMismatch},
       .statements = road({look_up_database}),
       .pointers = {kBusy, kNormal, kBusy},
       .dialog_opened = true},
      {.label = "old_database_in_use",
       .answers = {{"count ( a.spid )", connections(2)}},
       .dialogs = {Dialog::confirm},
       .status = kInUseLine,
       .log = {kStart, kConnecting, kConnected, kDetecting, kCheckingUse, kInUseLine},
       .boxes = {kInUse},
       .statements = road({look_up_database, count_connections}),
       .pointers = {kBusy, kNormal, kBusy},
       .dialog_opened = true},
      {.label = "drop_database_fails",
       .answers = {{"Drop DATABASE", error("cannot drop")}},
       .dialogs = {Dialog::confirm},
       .status = failed(std::string(kDropFailed) + "cannot drop", "cannot drop"),
       .log = {kStart, kConnecting, kConnected, kDetecting, kCheckingUse, kDropping,
               failed(std::string(kDropFailed) + "cannot drop", "cannot drop"), "cannot drop"},
       .boxes = {kFailed},
       .statements = road({look_up_database, count_connections, drop_database}),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      {.label = "drop_login_fails",
       .answers = {{"sp_droplogin", error("login in use")}},
       .dialogs = {Dialog::confirm},
       .status = failed(std::string(kDropFailed) + "login in use", "login in use"),
       .log = {kStart, kConnecting, kConnected, kDetecting, kCheckingUse, kDropping,
               failed(std::string(kDropFailed) + "login in use", "login in use"), "login in use"},
       .boxes = {kFailed},
       .statements = road({look_up_database, count_connections, drop_database, drop_login}),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      // Only -1 fails a drop; another status goes on.
      {.label = "drops_with_other_statuses_go_on",
       .answers = {{"Drop DATABASE", status(100, "odd")},
                   {"sp_droplogin", status(15007, "not a login")}},
       .dialogs = {Dialog::confirm},
       .result = true,
       .status = kSuccess,
       .log = log_720(true, {kSystemInfo, kUsers, kChainMode, kSuccess}),
       .boxes = {kSucceeded},
       .statements = road({look_up_database, count_connections, drop_database, drop_login,
                           add_login, add_server_role, add_fixed_login, add_fixed_login_role,
                           create_database, restore_database, set_default_database, use_database,
                           delete_chain_mode_row, insert_single_store_row}),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      {.label = "role_fails",
       .answers = {kNoOldDatabase, {"sp_addsrvrolemember N'", error("no role")}},
       .status = failed(kCreating, "no role"),
       .log = {kStart, kConnecting, kConnected, kDetecting, kCreating, failed(kCreating, "no role"),
               "no role"},
       .boxes = {kFailed},
       .statements = road({look_up_database, add_login, add_server_role}),
       .pointers = {kBusy, kNormal}},
      // The refusal shows its own box, then the failure ending shows another.
      {.label = "reconnection_refused",
       .answers = {kNoOldDatabase},
       .connects = {ScriptedSqlAnswer(), error("Login failed for user 'klog'.")},
       .status = failed(kCreating, "Login failed for user 'klog'."),
       .log = {kStart, kConnecting, kConnected, kDetecting, kCreating,
               failed(kCreating, "Login failed for user 'klog'."), "Login failed for user 'klog'."},
       .boxes = {kCannotConnect, kFailed},
       .statements = new_db_admin,
       .pointers = {kBusy, kNormal}},
      {.label = "create_database_fails",
       .answers = {kNoOldDatabase, {"CREATE DATABASE", error("no space")}},
       .status = failed(kCreating, "no space"),
       .log = log_720(false, {failed(kCreating, "no space"), "no space"}),
       .boxes = {kFailed},
       .statements = with(new_db_admin, road({create_database})),
       .pointers = {kBusy, kNormal}},
      {.label = "restore_fails",
       .answers = {kNoOldDatabase, {"RESTORE DATABASE", error("bad backup\r\nrestore ended")}},
       .status = failed(kLoading, "bad backup\r\nrestore ended"),
       .log = log_720(false, {kSystemInfo, failed(kLoading, "bad backup\r\nrestore ended"),
                              "bad backup\r\nrestore ended"}),
       .boxes = {kFailed},
       .statements = with(new_db_admin, road({create_database, restore_database})),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
      {.label = "default_database_fails",
       .answers = {kNoOldDatabase, {"sp_defaultdb", error("no default")}},
       .status = failed(kLoading, "no default"),
       .log = log_720(false, {kSystemInfo, kUsers, failed(kLoading, "no default"), "no default"}),
       .boxes = {kFailed},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database})),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
      {.label = "use_fails",
       .answers = {kNoOldDatabase, {"use kdb", error("no use")}},
       .status = failed(kLoading, "no use"),
       .log = log_720(false, {kSystemInfo, kUsers, failed(kLoading, "no use"), "no use"}),
       .boxes = {kFailed},
       .statements = with(new_db_admin, road({create_database, restore_database,
                                              set_default_database, use_database})),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
      // The chain-mode line is logged before the status is judged.
      {.label = "chain_mode_insert_fails",
       .answers = {kNoOldDatabase, {"insert into t_sys_system", error("no table")}},
       .status = failed(kLoading, "no table"),
       .log = log_720(false,
                      {kSystemInfo, kUsers, kChainMode, failed(kLoading, "no table"), "no table"}),
       .boxes = {kFailed},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row, insert_single_store_row})),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
      // A failed delete alone is not judged: the insert's status is.
      {.label = "chain_mode_delete_fails_insert_succeeds",
       .answers = {kNoOldDatabase, {"Delete from t_sys_system", error("locked")}},
       .result = true,
       .status = kSuccess,
       .log = success_log,
       .boxes = {kSucceeded},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row, insert_single_store_row})),
       .pointers = {kBusy, kNormal}},
      {.label = "chain_mode_headquarters",
       .answers = {kNoOldDatabase},
       .form = [](w_main& w) { check_only(w, w.rb_2); },
       .result = true,
       .status = kSuccess,
       .log = success_log,
       .boxes = {kSucceeded},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row, insert_headquarters_row})),
       .pointers = {kBusy, kNormal}},
      {.label = "chain_mode_branch",
       .answers = {kNoOldDatabase},
       .form = [](w_main& w) { check_only(w, w.rb_3); },
       .result = true,
       .status = kSuccess,
       .log = success_log,
       .boxes = {kSucceeded},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row, insert_branch_row})),
       .pointers = {kBusy, kNormal}},
      {.label = "chain_mode_none_chosen",
       .answers = {kNoOldDatabase},
       .form = [](w_main& w) { check_only(w, nullptr); },
       .result = true,
       .status = kSuccess,
       .log = success_log,
       .boxes = {kSucceeded},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row})),
       .pointers = {kBusy, kNormal}},
      // With no mode chosen the delete is the step's last statement, and it is judged.
      {.label = "chain_mode_none_chosen_delete_fails",
       .answers = {kNoOldDatabase, {"Delete from t_sys_system", error("locked")}},
       .form = [](w_main& w) { check_only(w, nullptr); },
       .status = failed(kLoading, "locked"),
       .log =
           log_720(false, {kSystemInfo, kUsers, kChainMode, failed(kLoading, "locked"), "locked"}),
       .boxes = {kFailed},
       .statements =
           with(new_db_admin, road({create_database, restore_database, set_default_database,
                                    use_database, delete_chain_mode_row})),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
      // Release 7.15: no connection lines, no chain mode, an unexamined `use`.
      {.label = "release_715_whole_road",
       .release = &release_715,
       .answers = {{"use kdb", error("not examined")}},
       .dialogs = {Dialog::confirm},
       .result = true,
       .status = kSuccess,
       .log = {kStart, kConnecting, kDetecting, kCheckingUse, kDropping, kCreating, kSystemInfo,
               kUsers, kSuccess},
       .boxes = {kSucceeded715},
       .statements = road({look_up_database, count_connections, drop_database, drop_login,
                           add_login, add_server_role, add_fixed_login, add_fixed_login_role,
                           create_database, restore_database, set_default_database, use_database},
                          release_715),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      {.label = "release_715_drop_fails",
       .release = &release_715,
       .answers = {{"Drop DATABASE", error("cannot drop")}},
       .dialogs = {Dialog::confirm},
       .status = std::string(kDropFailed) + "    安装失败。",
       .log = {kStart, kConnecting, kDetecting, kCheckingUse, kDropping,
               std::string(kDropFailed) + "    安装失败。", "cannot drop"},
       .boxes = {kFailed},
       .statements = road({look_up_database, count_connections, drop_database}, release_715),
       .pointers = {kBusy, kNormal, kBusy, kNormal},
       .dialog_opened = true},
      {.label = "release_715_restore_fails",
       .release = &release_715,
       .answers = {kNoOldDatabase, {"RESTORE DATABASE", error("bad backup")}},
       .status = std::string(kLoading) + "    安装失败。",
       .log = {kStart, kConnecting, kDetecting, kCreating, kSystemInfo,
               std::string(kLoading) + "    安装失败。", "bad backup"},
       .boxes = {kFailed},
       .statements = road({look_up_database, add_login, add_server_role, add_fixed_login,
                           add_fixed_login_role, create_database, restore_database},
                          release_715),
       .pointers = {kBusy, kNormal},
       .copy_left = true},
  };
}

// Each case is named by its label, so labels must be unique and valid gtest test names.
INSTANTIATE_TEST_SUITE_P(Roads, InstallCaseTest, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

// Both releases are run, each with its own driver, so their connection records do not mix.
TEST_F(InstallDbTest, SuccessConnectsTwiceWritesTheAliasAndRemovesTheCopy) {
  for (const Release* release : {&release_720, &release_715}) {
    SCOPED_TRACE(release->version);
    ScriptedSqlDriver server;
    runvex::ScopedSqlDriver installed = server.install();
    // No old database, so the run takes the straight road to success.
    server.answer_statements_containing("select name from", status(100));
    // A copy left by an earlier failed run is replaced.
    std::ofstream(temporary_copy(), std::ios::binary) << "left over";
    // The leftover copy is made read-only, so the run must replace it rather than write into it.
    fs::permissions(temporary_copy(), fs::perms::owner_read);

    Outcome o = install(*release, nullptr).at(0);
    ASSERT_EQ(o.result, runvex::Boolean(true));

    // Release 7.15 connects to "." instead of the computer name DBHOST.
    const std::string server_name = release == &release_715 ? "." : "DBHOST";
    // The first connection goes to master as sa with an empty password, the second as the product
    // login.
    ASSERT_EQ(server.connections().size(), 2u);
    EXPECT_EQ(server.connections()[0],
              (runvex::SqlConnectionProperties{std::string(runvex::kSqlServerDbms), server_name,
                                               std::string("master"), std::string("sa"),
                                               std::string(""), true}));
    EXPECT_EQ(server.connections()[1].log_id, runvex::String("klog"));
    EXPECT_EQ(server.connections()[1].log_pass, runvex::String("tamblio"));

    runvex::String alias;
    // The client alias is stored under product_literal; registry_get_value returns 1 when the
    // value is found.
    EXPECT_EQ(runvex::registry_get_value(std::string(client_alias_key),
                                         std::string(release->product_literal),
                                         runvex::RegistryValueKind::string, alias),
              runvex::Long(1));
    EXPECT_EQ(alias, runvex::String("DBMSSOCN,127.0.0.1,1433"));
    // On success the temporary copy is removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary_copy())));
  }
}

// A click runs the procedure; after a success cb_1 is disabled, so a second click is refused.
TEST_F(InstallDbTest, TheInstallButtonRunsItAndIsThenDisabled) {
  server_.answer_statements_containing("select name from", status(100));
  run_installer(release_720, ui_, [&](w_main& w) {
    w.sle_sourcedb->set_text(template_.string());
    ASSERT_TRUE(ScriptedUi::click(*w.cb_1));
    EXPECT_EQ(w.st_info->text(), runvex::String(kSuccess));
    EXPECT_FALSE(ScriptedUi::click(*w.cb_1));
  });
  // The click's end leaves the arrow pointer.
  EXPECT_EQ(ui_.mouse_pointer(), kNormal);
}

// An early stop leaves the busy pointer set; the click's end puts it back, as
// the runtime does at the end of every event's script.
TEST_F(InstallDbTest, AnEarlyStopLeavesTheNormalPointerAfterTheClick) {
  run_installer(release_720, ui_, [&](w_main& w) {
    w.sle_sourcedb->set_text((dir() / "missing.dat").string());
    ASSERT_TRUE(ScriptedUi::click(*w.cb_1));
  });
  // Busy comes from the procedure and the arrow from the end of the click.
  EXPECT_EQ(ui_.pointer_changes(), (std::vector<MousePointer>{kBusy, kNormal}));
  EXPECT_EQ(ui_.mouse_pointer(), kNormal);
}

TEST_F(InstallDbTest, ASecondRunAfterAFailureAppendsToTheLog) {
  // The first detection fails, the second finds no old database.
  server_.answer_statement(error("timeout"));
  server_.answer_statement(status(100));
  // Two runs in the same window, where the second must append after the first run's failure lines.
  std::vector<Outcome> runs = install(release_720, nullptr, {}, 2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].result, runvex::Boolean(false));
  EXPECT_EQ(runs[1].result, runvex::Boolean(true));
  EXPECT_TRUE(runs[1].log_kept);
  EXPECT_EQ(runs[1].log_added, lines(log_720(false, {kSystemInfo, kUsers, kChainMode, kSuccess})));
  EXPECT_EQ(runs[1].boxes, std::vector<Box>{kSucceeded});
}

TEST_F(InstallDbTest, CopyThatCannotBeWrittenFails) {
  // Drive C points at a folder that does not exist, so the temporary copy cannot be created.
  ScopedEnv no_drive("RUNVEX_DRIVE_C", (dir() / "no-such-drive").string());
  server_.answer_statements_containing("select name from", status(100));
  Outcome o = install(release_720, nullptr).at(0);
  EXPECT_EQ(o.result, runvex::Boolean(false));
  // The error text is the last statement's, CREATE DATABASE's: empty.
  EXPECT_EQ(o.status, runvex::String(failed(kSystemInfo, "")));
  EXPECT_EQ(o.log_added, lines(log_720(false, {kSystemInfo, failed(kSystemInfo, ""), ""})));
  // The write failure shows its own box before the failure ending.
  EXPECT_EQ(o.boxes, (std::vector<Box>{kCannotWrite, kFailed}));
  EXPECT_EQ(o.pointers, (std::vector<MousePointer>{kBusy, kNormal}));
  // RESTORE is never sent: the run stops right after CREATE DATABASE.
  EXPECT_EQ(server_.statement_texts().back(),
            statement(release_720, InstallationStatement::create_database));
  EXPECT_FALSE(o.connected);
}

// The temporary copy has a fixed name; a link planted there must not lead the copy
// to a file elsewhere.
TEST_F(InstallDbTest, SymbolicLinkAtTheTemporaryPathIsNotFollowed) {
  // A link to an existing file and a dangling link are each planted in turn at the copy's path.
  const fs::path outside = dir() / "outside";
  fs::create_directory(outside);
  const fs::path victim = outside / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "precious";
  struct Planted {
    const char* label;
    fs::path target;
  };
  for (const Planted& planted :
       {Planted{"to_existing_file", victim}, Planted{"dangling", outside / "created.txt"}}) {
    SCOPED_TRACE(planted.label);
    ScriptedSqlDriver server;
    runvex::ScopedSqlDriver installed = server.install();
    server.answer_statements_containing("select name from", status(100));
    // The restore fails, so the copy stays to be looked at.
    server.answer_statements_containing("RESTORE DATABASE", error("stop here"));
    // Removes what the previous iteration left, since create_symlink fails on an existing path.
    fs::remove(temporary_copy());
    fs::create_symlink(planted.target, temporary_copy());

    Outcome o = install(release_720, nullptr).at(0);
    EXPECT_EQ(o.result, runvex::Boolean(false));
    EXPECT_EQ(o.status, runvex::String(failed(kLoading, "stop here")));
    // The path must end as a regular file holding the template bytes, with the link's target
    // unchanged and no file created outside.
    EXPECT_FALSE(fs::is_symlink(temporary_copy()));
    EXPECT_EQ(read(temporary_copy()), kTemplateBytes);
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(fs::exists(outside / "created.txt"));
  }
}

}  // namespace
}  // namespace tarvik
