// end_to_end_test.cpp: both installers, driven through their form, install against the TDS
// test server over FreeTDS; each run is judged by the server's final catalogue, the client
// alias and what the user was shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installation_statements.h"
#include "installer_fixture.h"
#include "release.h"
#include "runvex/registry_store.h"
#include "runvex/scripted_ui.h"
#include "runvex/transaction.h"
#include "tarvik_pos.h"
#include "tds_test_server.h"
#include "w_main.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using runvex::ScriptedUi;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::InstallerTest;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::ScopedEnv;
using testing::TdsCatalogue;
using testing::TdsDatabase;
using testing::TdsFile;
using testing::TdsLogin;
using testing::TdsSeed;
using testing::TdsStatement;
using testing::TdsTable;
using testing::TdsTestServer;

// Administrator password seeded for the "sa" login in the constructor; `install` types it into the
// form unless a test passes another one.
constexpr const char* kAdminPassword = "S3cret'pw";
// The product login's password after a successful run must equal this value (checked after each
// install that succeeds).
constexpr const char* kProductPassword = "tamblio";
constexpr const char* kDataFolder = "C:\\sqldata";
// The two failure marks `failure_ending` appends to the status line: this one is followed by the
// server's error text, the next one stands alone; `failed_status` picks between them by
// `failure_mark_shows_error_text`.
constexpr const char* kMark = "    安装失败:";
constexpr const char* kMark715 = "    安装失败。";

using testing::Box;

// The box `failure_ending` shows; a drop refusal ends the same way.
const Box kFailedBox{"警告", "安装新数据库失败。"};
// Shown when the in-use count for the product login is above zero, before anything is dropped.
const Box kInUseBox{"警告", "旧数据库正在被使用，请让所有用户退出应用系统，然后继续此操作。"};

// The template's own rows of t_sys_system; the installer rewrites only Is_Distributed.
TdsTable template_system_table() {
  // Column names, then the key columns, then the rows; two rows, so a run that replaces
  // Is_Distributed still leaves exactly two.
  return {{"sys_var_id", "sys_var_name", "sys_var_value", "sys_ver_flag", "sys_inited"},
          {"sys_var_id"},
          {{{"sys_var_id", "Is_Distributed"},
            {"sys_var_name", "单店"},
            {"sys_var_value", "0"},
            {"sys_ver_flag", ""},
            {"sys_inited", "1"}},
           {{"sys_var_id", "Db_Version"},
            {"sys_var_name", "版本"},
            {"sys_var_value", "7"},
            {"sys_ver_flag", ""},
            {"sys_inited", "1"}}}};
}

// Linear search by sys_var_id; null when no row matches, which the callers turn into a failed
// assertion.
const testing::TdsRow* row_of(const TdsTable& table, const std::string& id) {
  for (const testing::TdsRow& row : table.rows) {
    if (row.at("sys_var_id") == id) return &row;
  }
  return nullptr;
}

// Tells the two releases apart by `writes_chain_mode` alone; the name feeds both `PrintTo` and the
// instantiated test names.
std::string release_name(const Release* release) {
  return release->writes_chain_mode ? "release_720" : "release_715";
}

// The user's answer to the confirmation dialog.
enum class Dialog { none, confirm, cancel };

// What one installation left behind.
struct Outcome {
  // Null when the status control gave no text or the server never started.
  runvex::String status;
  std::string log;
  std::vector<Box> boxes;
  std::vector<std::string> windows;
  // Starts true so an ending that never reaches the success path, or a server that failed to
  // start, reads as "button still enabled".
  bool install_enabled = true;
  bool connected = true;
  TdsCatalogue server;
  runvex::String alias;
  // True when the temporary backup copy is still on the redirected drive C after the run.
  bool copy_left = false;
};

// Parameterised by a pointer to one of the two release descriptions; every TEST_P runs once per
// release.
class EndToEndTest : public InstallerTest, public ::testing::WithParamInterface<const Release*> {
 protected:
  // Member initialisation follows declaration order, so `drive_c_` is built before `drive_` reads
  // it; `drive_` points RUNVEX_DRIVE_C at the test folder, which is where `c:\kq.tmp` ends up (see
  // `copy_left`).
  EndToEndTest()
      : drive_c_(dir() / "c"),
        template_(dir() / "template.dat"),
        drive_("RUNVEX_DRIVE_C", drive_c_.string()) {
    // Backs the form's C:\sqldata, which the seeded drive C maps into this folder.
    fs::create_directories(drive_c_ / "sqldata");
    seed_.catalogue.logins = {{"sa", kAdminPassword, {"sysadmin"}, "master"}};
    seed_.drives = {{"C", drive_c_.string()}};
    // Logical names product_data / product_log, the ones the restore asks for; a test rewrites the
    // template with other names to make the restore fail.
    write_template(product() + "_data", product() + "_log");
  }

  const Release& release() const { return *GetParam(); }
  std::string product() const { return std::string(release().product_literal); }
  bool is_720() const { return release().writes_chain_mode; }

  void write_template(const std::string& data_name, const std::string& log_name) {
    // The backup's physical paths point elsewhere (D:\build), so the files landing in C:\sqldata
    // prove the restore moved them into the data folder.
    ASSERT_TRUE(
        testing::write_tds_backup(template_, {"template",
                                              {{data_name, "D:\\build\\template_Data.MDF", "data"},
                                               {log_name, "D:\\build\\template_Log.LDF", "log"}},
                                              {{"t_sys_system", template_system_table()}}}));
  }

  // An older installation: the product database (with a table the template lacks) and the
  // product login with another password, no role and that database as its default.
  void seed_old_installation() {
    // The extra table t_old_sales lets tests tell the old database from a restored one, which
    // would have t_sys_system instead.
    seed_.catalogue.databases = {
        {product(),
         product(),
         {{product() + "_data", std::string(kDataFolder) + "\\" + product() + "_Data.MDF", "data"},
          {product() + "_log", std::string(kDataFolder) + "\\" + product() + "_Log.LDF", "log"}},
         {{"t_old_sales", {{"id"}, {}, {{{"id", "1"}}}}}}}};
    seed_.catalogue.logins.push_back({product(), "old-password", {}, product()});
  }

  // Starts the server, then runs the installer of the release with the form filled in and the
  // install button clicked once.
  Outcome install(Dialog dialog = Dialog::none, const std::string& password = kAdminPassword) {
    // The server is built from `seed_`, so every seeding must happen before `install` is called.
    TdsTestServer server(seed_);
    EXPECT_TRUE(server.started()) << server.start_error();
    // Empty outcome: the checks on it fail against the defaults rather than crashing.
    if (!server.started()) return {};
    // Release 7.15 always names the local server "."; FreeTDS takes its port from TDSPORT.
    std::optional<ScopedEnv> port;
    // Only releases that connect to the local server need the port set through TDSPORT; the guard
    // restores it when `install` returns.
    if (release().connects_to_local_server) port.emplace("TDSPORT", std::to_string(server.port()));

    Outcome o;
    ScriptedUi ui;
    // The callback runs while the window exists, so every control is read right after the click,
    // before the window goes away.
    run_installer(release(), ui, [&](w_main& w) {
      w.sle_sqlserver->set_text(server.server_name());
      w.sle_sa->set_text(std::string("sa"));
      w.sle_password->set_text(password);
      w.sle_sourcedb->set_text(template_.string());
      w.sle_sqldbpath->set_text(std::string(kDataFolder));
      // Not every release's window has the mode buttons; headquarters is why Release 7.20 ends
      // with Is_Distributed set to 1.
      if (w.rb_2) ScriptedUi::click(*w.rb_2);  // chain headquarters
      if (dialog == Dialog::confirm) {
        // Copies the code shown in st_4 into sle_1 and confirms, which makes the dialog hand back
        // "1"; a script runs only if the dialog actually opens.
        ui.add_window_script([](runvex::Window& d) {
          ScriptedUi::type(*d.find_control("sle_1"), d.find_control("st_4")->text().value_or(""));
          ScriptedUi::click(*d.find_control("cb_ok"));
        });
      } else if (dialog == Dialog::cancel) {
        ui.add_window_script(
            [](runvex::Window& d) { ScriptedUi::click(*d.find_control("cb_cancel")); });
      }
      // One click runs the whole installation synchronously.
      EXPECT_TRUE(ScriptedUi::click(*w.cb_1));
      o.status = w.st_info->text();
      o.log = w.mle_1->text().value_or("");
      o.install_enabled = w.cb_1->enabled();
      o.connected = w.application().sqlca()->connected();
    });
    for (const auto& box : ui.message_boxes()) o.boxes.push_back({box.title, box.text});
    o.windows = ui.windows_opened();
    std::optional<TdsCatalogue> state = server.stop();
    EXPECT_TRUE(state) << "the server's catalogue could not be read";
    if (state) o.server = std::move(*state);
    runvex::String alias;
    // A return of 1 means the value was read; anything else leaves `alias` null, which
    // `expect_no_success` requires.
    if (runvex::registry_get_value(std::string(client_alias_key), product(),
                                   runvex::RegistryValueKind::string, alias) == 1) {
      o.alias = alias;
    }
    o.copy_left = fs::exists(drive_c_ / "kq.tmp");
    return o;
  }

  Box success_box() const { return {std::string(release().display_name), "安装新数据库成功！"}; }
  // The status line of the failure ending after the step showing `step`.
  std::string failed_status(const std::string& step, const std::string& error) const {
    // Example: Release 7.15 gives step + "    安装失败。"; Release 7.20 gives step + "    安装失败:" +
    // error.
    return step + (release().failure_mark_shows_error_text ? kMark + error : kMark715);
  }

  fs::path drive_c_;
  fs::path template_;
  ScopedEnv drive_;
  TdsSeed seed_;
};

}  // namespace

// Makes gtest print the release name instead of a raw pointer in failure messages.
void PrintTo(const Release* release, std::ostream* os) { *os << release_name(release); }

namespace {

// The statements the server refused, with their errors.
std::vector<std::pair<std::string, std::vector<int>>> refused(const TdsCatalogue& server) {
  // Keeps server order, so index 0 is the earliest refusal.
  std::vector<std::pair<std::string, std::vector<int>>> found;
  for (const TdsStatement& s : server.statements) {
    if (!s.errors.empty()) found.emplace_back(s.text, s.errors);
  }
  return found;
}

// What every ending shares: the installer has let go of the server.
void expect_disconnected(const Outcome& o) {
  EXPECT_FALSE(o.connected);
  // Each session the server recorded must have ended, whichever way the run finished.
  for (const auto& session : o.server.sessions) EXPECT_FALSE(session.live) << session.login;
}

// The older installation as it was seeded.
void expect_old_installation_intact(const Outcome& o, const std::string& product) {
  // Compares against exactly what `seed_old_installation` put in: table, password, no role,
  // default database.
  const TdsDatabase* database = o.server.database(product);
  ASSERT_TRUE(database);
  EXPECT_TRUE(database->table("t_old_sales"));
  EXPECT_FALSE(database->table("t_sys_system"));
  const TdsLogin* login = o.server.login(product);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->password, "old-password");
  EXPECT_FALSE(login->has_role("sysadmin"));
  EXPECT_EQ(login->default_database, product);
}

// Nothing of the success ending happened.
void expect_no_success(const Outcome& o) {
  // Checks log, boxes, button and alias, the four traces the success ending leaves.
  EXPECT_THAT(o.log, Not(HasSubstr("安装新数据库成功！")));
  for (const Box& box : o.boxes) EXPECT_NE(box.text, "安装新数据库成功！");
  EXPECT_TRUE(o.install_enabled);
  EXPECT_FALSE(o.alias);
}

TEST_P(EndToEndTest, AFreshInstallationCreatesRestoresAndRegistersTheProduct) {
  const Outcome o = install();

  EXPECT_EQ(o.status, "安装新数据库成功！");
  EXPECT_THAT(o.boxes, ElementsAre(success_box()));
  EXPECT_THAT(o.windows, ElementsAre("w_main"));  // no old database, no confirmation
  EXPECT_FALSE(o.install_enabled);
  EXPECT_EQ(o.alias, "DBMSSOCN,127.0.0.1,1433");
  EXPECT_FALSE(o.copy_left);
  expect_disconnected(o);

  const TdsDatabase* database = o.server.database(product());
  ASSERT_TRUE(database);
  EXPECT_EQ(database->owner, product());  // created under the product login
  EXPECT_THAT(
      database->files,
      ElementsAre(TdsFile{product() + "_data", "C:\\sqldata\\" + product() + "_Data.MDF", "data"},
                  TdsFile{product() + "_log", "C:\\sqldata\\" + product() + "_Log.LDF", "log"}));
  const TdsTable* table = database->table("t_sys_system");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows.size(), 2u);
  const testing::TdsRow* mode = row_of(*table, "Is_Distributed");
  ASSERT_TRUE(mode);
  if (is_720()) {
    EXPECT_EQ(mode->at("sys_var_name"), "总部");
    EXPECT_EQ(mode->at("sys_var_value"), "1");
  } else {
    EXPECT_EQ(mode->at("sys_var_name"), "单店");  // the template's row, not written
    EXPECT_EQ(mode->at("sys_var_value"), "0");
  }
  EXPECT_TRUE(row_of(*table, "Db_Version"));

  const TdsLogin* login = o.server.login(product());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->password, kProductPassword);
  EXPECT_TRUE(login->has_role("sysadmin"));
  EXPECT_EQ(login->default_database, product());

  // The product login and the fixed login share the name: the second addition is the only
  // refusal, and it goes unnoticed.
  EXPECT_THAT(refused(o.server),
              ElementsAre(std::pair{add_fixed_login(release()), std::vector<int>{15025}}));
  EXPECT_EQ(o.server.statements_starting("Drop").size(), 0u);
  EXPECT_THAT(o.log, HasSubstr(is_720() ? "连接数据库成功" : "安装新数据库成功！"));
}

TEST_P(EndToEndTest, AConfirmedCodeReplacesTheOldDatabaseAndItsLogin) {
  seed_old_installation();
  const Outcome o = install(Dialog::confirm);

  EXPECT_EQ(o.status, "安装新数据库成功！");
  EXPECT_THAT(o.boxes, ElementsAre(success_box()));
  EXPECT_THAT(o.windows, ElementsAre("w_main", "w_input_check_num"));
  EXPECT_EQ(o.alias, "DBMSSOCN,127.0.0.1,1433");
  expect_disconnected(o);

  const TdsDatabase* database = o.server.database(product());
  ASSERT_TRUE(database);
  EXPECT_FALSE(database->table("t_old_sales"));  // the old data is gone
  EXPECT_TRUE(database->table("t_sys_system"));
  const TdsLogin* login = o.server.login(product());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->password, kProductPassword);
  EXPECT_TRUE(login->has_role("sysadmin"));
  EXPECT_EQ(login->default_database, product());
  ASSERT_EQ(o.server.statements_starting("Drop DATABASE").size(), 1u);
  EXPECT_THAT(o.server.statements_starting("Drop DATABASE")[0].errors, IsEmpty());
  EXPECT_THAT(refused(o.server),
              ElementsAre(std::pair{add_fixed_login(release()), std::vector<int>{15025}}));
}

// A cancel makes the returned string something other than "1", so the run disconnects right after
// the look-up, with no report and no box.
TEST_P(EndToEndTest, ADeclinedCodeLeavesTheOldInstallationAlone) {
  seed_old_installation();
  const Outcome o = install(Dialog::cancel);

  EXPECT_EQ(o.status, "检测旧数据库及相关信息...");
  EXPECT_THAT(o.boxes, IsEmpty());
  EXPECT_THAT(o.windows, ElementsAre("w_main", "w_input_check_num"));
  expect_no_success(o);
  expect_disconnected(o);
  expect_old_installation_intact(o, product());
  // Only the detection query reached the server.
  EXPECT_EQ(o.server.statements.size(), 1u);  // the look-up alone
}

TEST_P(EndToEndTest, AnOldDatabaseInUseByTheProductLoginIsNotTouched) {
  seed_old_installation();
  // A session of the product login in the old database makes the in-use count positive.
  seed_.catalogue.sessions = {{product(), product()}};
  const Outcome o = install(Dialog::confirm);

  EXPECT_EQ(o.status, "旧数据库正在被使用，不能安装新数据库。");
  EXPECT_THAT(o.log, HasSubstr("旧数据库正在被使用，不能安装新数据库。\r\n"));
  EXPECT_THAT(o.boxes, ElementsAre(kInUseBox));
  expect_no_success(o);
  expect_disconnected(o);
  expect_old_installation_intact(o, product());
  EXPECT_THAT(o.server.statements_starting("Drop"), IsEmpty());
  EXPECT_THAT(o.server.statements_starting(std::string(release().procedure_owner) + "sp_"),
              IsEmpty());
}

// The in-use test counts only the product login's connections: another program's connection
// lets the drop go ahead, and the server's refusal ends the installation.
TEST_P(EndToEndTest, AnOldDatabaseInUseByAnotherLoginFailsAtTheDrop) {
  seed_old_installation();
  // The in-use query counts only the product login's sessions, so an sa session passes it and the
  // drop is refused with 3702.
  seed_.catalogue.sessions = {{"sa", product()}};
  const Outcome o = install(Dialog::confirm);

  const std::string error =
      "Cannot drop database \"" + product() + "\" because it is currently in use.";
  // Only Release 7.20 appends the server's error text to the drop message.
  const std::string drop_failed =
      std::string("删除旧数据库及相关信息失败！") + (is_720() ? error : "");
  EXPECT_EQ(o.status, failed_status(drop_failed, error));
  EXPECT_THAT(o.log, HasSubstr("\r\n" + error + "\r\n"));
  EXPECT_THAT(o.boxes, ElementsAre(kFailedBox));
  expect_no_success(o);
  expect_disconnected(o);
  expect_old_installation_intact(o, product());
  EXPECT_THAT(refused(o.server),
              ElementsAre(std::pair{drop_database(product()), std::vector<int>{3702}}));
}

TEST_P(EndToEndTest, AWrongAdministratorPasswordStopsBeforeAnyStatement) {
  // The wrong password stops the run before any statement; the server records one login attempt
  // that fails with 18456.
  const Outcome o = install(Dialog::none, "wrong");

  EXPECT_EQ(o.status, "正在连接数据库服务器...");
  EXPECT_THAT(o.boxes, ElementsAre(Box{std::string(release().display_name), "不能连接到数据库。"}));
  expect_no_success(o);
  expect_disconnected(o);
  EXPECT_THAT(o.server.statements, IsEmpty());
  ASSERT_EQ(o.server.login_attempts.size(), 1u);
  EXPECT_EQ(o.server.login_attempts[0].login, "sa");
  EXPECT_FALSE(o.server.login_attempts[0].ok);
  EXPECT_THAT(o.server.login_attempts[0].errors, ElementsAre(18456));
  EXPECT_FALSE(o.server.database(product()));
  EXPECT_FALSE(o.server.login(product()));
}

TEST_P(EndToEndTest, ARestoreRefusedForOtherLogicalNamesFailsTheInstallation) {
  // Logical names the restore will not find, so RESTORE is refused with 3234 then 3013.
  write_template("kantara_data", "kantara_log");
  const Outcome o = install();

  const std::string error = "Logical file '" + product() + "_log' is not part of database '" +
                            product() +
                            "'. Use RESTORE FILELISTONLY to list the logical file "
                            "names.\r\nRESTORE DATABASE is terminating abnormally.";
  EXPECT_EQ(o.status, failed_status("装载系统模板数据库...", error));
  EXPECT_THAT(o.log, HasSubstr("\r\n" + error + "\r\n"));
  EXPECT_THAT(o.boxes, ElementsAre(kFailedBox));
  expect_no_success(o);
  expect_disconnected(o);
  // The temporary copy is removed only before copying and at the success ending, so a failed
  // restore leaves it behind.
  EXPECT_TRUE(o.copy_left);  // the next run deletes it before copying again

  // The server is as far as the installation got: the empty database, the login with its
  // role, but not yet its default database.
  const TdsDatabase* database = o.server.database(product());
  ASSERT_TRUE(database);
  EXPECT_FALSE(database->table("t_sys_system"));
  const TdsLogin* login = o.server.login(product());
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->has_role("sysadmin"));
  // Setting the default database comes after the restore, so it never ran.
  EXPECT_EQ(login->default_database, "master");
  const auto refusals = refused(o.server);
  // The fixed-login refusal first, then the restore's.
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[1].second, (std::vector<int>{3234, 3013}));
  EXPECT_EQ(o.server.statements.back().text.rfind("RESTORE DATABASE", 0), 0u);
}

TEST_P(EndToEndTest, AServerGoneAfterCreateDatabaseFailsTheInstallation) {
  // The server goes away after answering CREATE DATABASE, so the next statement, the restore,
  // meets no server.
  seed_.vanish = testing::TdsVanish{"create_database", 1, true};
  const Outcome o = install();

  // CREATE DATABASE was answered; the restore found no server.
  EXPECT_THAT(o.status.value_or(""), ::testing::StartsWith(std::string("装载系统模板数据库...") +
                                                           (is_720() ? kMark : kMark715)));
  if (is_720()) {
    // The error text says what became of the connection.
    EXPECT_GT(o.status->size(), std::string("装载系统模板数据库...").size() + 20);
  }
  EXPECT_THAT(o.boxes, ElementsAre(kFailedBox));
  expect_no_success(o);
  expect_disconnected(o);
  EXPECT_TRUE(o.server.vanished);
  ASSERT_TRUE(o.server.database(product()));
  EXPECT_FALSE(o.server.database(product())->table("t_sys_system"));
  ASSERT_TRUE(o.server.login(product()));
  EXPECT_EQ(o.server.login(product())->default_database, "master");
  EXPECT_EQ(o.server.statements.back().text.rfind("CREATE DATABASE", 0), 0u);
}

std::string param_name(const ::testing::TestParamInfo<const Release*>& info) {
  return release_name(info.param);
}

// Both releases run every test; `param_name` turns each pointer into release_720 or release_715.
INSTANTIATE_TEST_SUITE_P(BothReleases, EndToEndTest, ::testing::Values(&release_720, &release_715),
                         param_name);

}  // namespace
}  // namespace tarvik
