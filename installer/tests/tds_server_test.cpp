// tds_server_test.cpp: the TDS test server as the runtime's transaction object meets it through
// FreeTDS: logins, the installer's statements, the errors a SQL Server answers, and the
// catalogue read back.
#include "tds_test_server.h"

// clang-format off
#include <sybfront.h>
#include <sybdb.h>
// clang-format on

// DB-Library's SUCCEED would clash with GoogleTest's macro of that name.
constexpr RETCODE kSucceed = SUCCEED;
#undef SUCCEED

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runvex/sql_driver.h"
#include "runvex/transaction.h"

namespace tarvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The quote in the password must survive every layer that builds a login from it; the lowercase
// variant among the refusals shows that passwords compare case-sensitively.
constexpr const char* kAdminPassword = "Adm1n'pw";

// One row keyed on sys_var_id; it goes into the template backups, whose restored copy the
// installation then replaces.
TdsTable chain_mode_table() {
  return {{"sys_var_id", "sys_var_name", "sys_var_value", "sys_ver_flag", "sys_inited"},
          {"sys_var_id"},
          {{{"sys_var_id", "Is_Distributed"},
            {"sys_var_name", "单店"},
            {"sys_var_value", "0"},
            {"sys_ver_flag", ""},
            {"sys_inited", "1"}}}};
}

// Each test gets its own temporary directory served as drive C and a seed with two logins, sa with
// sysadmin and clerk without it; tests change seed_ before start(), since the server takes the
// seed only once.
class TdsServerTest : public ::testing::Test {
 protected:
  TdsServerTest() {
    // mkdtemp needs a writable, NUL-terminated buffer whose name ends in XXXXXX, which it fills in
    // place.
    std::string pattern = (std::filesystem::temp_directory_path() / "tds-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data())) drive_c_ = name.data();
    std::filesystem::create_directories(drive_c_ / "data");
    seed_.catalogue.logins = {{"sa", kAdminPassword, {"sysadmin"}, "master"},
                              {"clerk", "clerkpw", {}, "master"}};
    seed_.drives = {{"C", drive_c_.string()}};
  }
  ~TdsServerTest() override {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(drive_c_, ignored);
  }

  // Starts the server with the seed as the test has left it.
  TdsTestServer& start() {
    // The server copies the seed when it is constructed, so later changes to seed_ do not reach
    // it.
    server_ = std::make_unique<TdsTestServer>(seed_);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a
    // reference; a failed start shows the server's reason and the test goes on.
    EXPECT_TRUE(server_->started()) << server_->start_error();
    return *server_;
  }

  // Requires start() first, as it reads the port from server_. A refused login does not throw: the
  // caller judges the outcome by sql_code and sql_error_text.
  std::unique_ptr<runvex::Transaction> connect(const std::string& login,
                                               const std::string& password) {
    auto sqlca = std::make_unique<runvex::Transaction>();
    sqlca->dbms = std::string(runvex::kSqlServerDbms);
    sqlca->server_name = server_->server_name();
    sqlca->database = "master";
    sqlca->log_id = login;
    sqlca->log_pass = password;
    sqlca->auto_commit = true;
    sqlca->sql_connect();
    return sqlca;
  }
  std::unique_ptr<runvex::Transaction> connect_admin() { return connect("sa", kAdminPassword); }

  // Writes a backup under drive C whose logical files are prefix_data and prefix_log; a RESTORE
  // whose MOVE clauses name zvcer446_data and zvcer446_log fits only the prefix "zvcer446".
  void write_template(const std::string& file_name, const std::string& logical_prefix) {
    ASSERT_TRUE(write_tds_backup(drive_c_ / file_name,
                                 {"template",
                                  {{logical_prefix + "_data", "D:\\build\\template.mdf", "data"},
                                   {logical_prefix + "_log", "D:\\build\\template.ldf", "log"}},
                                  {{"t_sys_system", chain_mode_table()}}}));
  }

  std::filesystem::path drive_c_;
  TdsSeed seed_;
  std::unique_ptr<TdsTestServer> server_;
};

TEST_F(TdsServerTest, LoginsAreCheckedAndEveryAttemptIsRecorded) {
  start();
  auto admin = connect_admin();
  EXPECT_EQ(admin->sql_code, 0) << admin->sql_error_text.value_or("");
  EXPECT_TRUE(admin->connected());

  struct Case {
    const char* login;
    const char* password;
  };
  // Wrong case of the right password, an empty password, and an unknown login.
  for (const Case& c : {Case{"sa", "adm1n'pw"}, Case{"sa", ""}, Case{"nobody", kAdminPassword}}) {
    auto refused = connect(c.login, c.password);
    EXPECT_EQ(refused->sql_code, -1) << c.login << " / " << c.password;
    EXPECT_THAT(refused->sql_error_text.value_or(""),
                HasSubstr(std::string("Login failed for user '") + c.login + "'."));
    EXPECT_FALSE(refused->connected());
  }

  std::optional<TdsCatalogue> state = server_->state();
  ASSERT_TRUE(state);
  // One success followed by the three refusals, in the order they came.
  ASSERT_EQ(state->login_attempts.size(), 4u);
  EXPECT_TRUE(state->login_attempts[0].ok);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(state->login_attempts[i].ok);
    // Each refusal carries exactly one error number.
    EXPECT_THAT(state->login_attempts[i].errors, ElementsAre(18456));
  }
  // Only the connection that stands is a session.
  ASSERT_EQ(state->sessions.size(), 1u);
  EXPECT_EQ(state->sessions[0].login, "sa");
  EXPECT_TRUE(state->sessions[0].live);

  // Once the last connection is gone, the stopped catalogue holds no session.
  admin->sql_disconnect();
  state = server_->stop();
  ASSERT_TRUE(state);
  EXPECT_THAT(state->sessions, IsEmpty());
}

TEST_F(TdsServerTest, TheInstallersSelectsFindDatabasesAndCountSessionsOfOneLoginInOneDatabase) {
  // Sessions are seeded as login and database: login zvcer446 twice in zvcer446 and once in
  // master, and clerk once in zvcer446.
  seed_.catalogue.databases = {{"zvcer446", "sa", {}, {}}};
  seed_.catalogue.sessions = {{"zvcer446", "zvcer446"},
                              {"zvcer446", "zvcer446"},
                              {"zvcer446", "master"},
                              {"clerk", "zvcer446"}};
  start();
  auto sqlca = connect_admin();
  ASSERT_EQ(sqlca->sql_code, 0);

  // Each ' ' is a placeholder that sql_select_into fills, in order, with the bound arguments as
  // string literals.
  const std::string detection = "select name from master.dbo.sysdatabases where name =' ' ";
  runvex::String name = std::string("unchanged");
  // The lookup ignores case: ZVCER446 finds the database, and the name comes back as the catalogue
  // spells it.
  sqlca->sql_select_into(detection, {std::string("ZVCER446")}, name);
  EXPECT_EQ(sqlca->sql_code, 0);
  EXPECT_EQ(name, "zvcer446");  // the catalogue's spelling
  sqlca->sql_select_into(detection, {std::string("missing")}, name);
  // 100 means no row was found.
  EXPECT_EQ(sqlca->sql_code, 100);
  // The argument's quote is escaped, so the whole text is compared as one name and master is not
  // matched.
  sqlca->sql_select_into(detection, {std::string("x' or name = 'master")}, name);
  EXPECT_EQ(sqlca->sql_code, 100);  // the quote stayed inside the literal

  const std::string in_use =
      "select count ( a.spid ) from master.dbo.sysprocesses a , master.dbo.sysdatabases b "
      "where a.dbid =b.dbid and a.loginame =' ' and b.name =' ' ";
  runvex::Integer count = -1;
  sqlca->sql_select_into(in_use, {std::string("zvcer446"), std::string("zvcer446")}, count);
  EXPECT_EQ(sqlca->sql_code, 0);
  // Only the two sessions of login zvcer446 in zvcer446 count; its session in master and clerk's
  // session do not.
  EXPECT_EQ(count, 2);
  sqlca->sql_select_into(in_use, {std::string("sa"), std::string("zvcer446")}, count);
  // sa has no session in zvcer446; the test's own connection is in master, as the next query
  // shows.
  EXPECT_EQ(count, 0);
  sqlca->sql_select_into(in_use, {std::string("sa"), std::string("master")}, count);
  EXPECT_EQ(count, 1);  // this very connection
}

// Each refused statement gives the server's messages in order, and the connection stays
// usable for the next one.
TEST_F(TdsServerTest, RefusedStatementsGiveTheServersErrorsAndLeaveTheConnectionUsable) {
  // busy has clerk's session so it cannot be dropped, zvcer446 exists so creating it clashes, and
  // other.bak holds logical files named other_data and other_log.
  seed_.catalogue.databases = {{"busy", "sa", {}, {}}, {"zvcer446", "sa", {}, {}}};
  seed_.catalogue.sessions = {{"clerk", "busy"}};
  write_template("other.bak", "other");
  start();
  auto sqlca = connect_admin();
  ASSERT_EQ(sqlca->sql_code, 0);

  struct Case {
    std::string statement;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Drop DATABASE busy", {"Cannot drop database \"busy\" because it is currently in use."}},
      {"Drop DATABASE gone",
       {"Cannot drop the database 'gone', because it does not exist or you do not have "
        "permission."}},
      {"dbo.sp_addlogin 'clerk','x'", {"The server principal 'clerk' already exists."}},
      {"sp_droplogin nobody", {"'nobody' is not a valid login or you do not have permission."}},
      {"dbo.sp_addsrvrolemember N'nobody', sysadmin",
       {"'nobody' is not a valid login or you do not have permission."}},
      {"CREATE DATABASE zvcer446  ON PRIMARY (NAME = N'z_Data', FILENAME = N'C:\\data\\z.MDF' , "
       "SIZE = 12, FILEGROWTH = 30%) LOG ON (NAME = N'z_Log', FILENAME = N'C:\\data\\z.LDF' , "
       "SIZE = 12, FILEGROWTH = 30%)",
       {"Database 'zvcer446' already exists. Choose a different database name."}},
      {"CREATE DATABASE fresh  ON PRIMARY (NAME = N'f_Data', FILENAME = N'C:\\nowhere\\f.MDF')",
       {"Directory lookup for the file \"C:\\nowhere\\f.MDF\" failed with the operating system "
        "error 3(The system cannot find the path specified.).",
        "CREATE DATABASE failed. Some file names listed could not be created. Check related "
        "errors."}},
      {"RESTORE DATABASE zvcer446 FROM  DISK = N'c:\\kq.tmp' WITH  FILE = 1,  NOUNLOAD ,  STATS = "
       "10,  RECOVERY ,  REPLACE ,MOVE 'zvcer446_log' TO N'C:\\data\\z.LDF',MOVE 'zvcer446_data' "
       "TO N'C:\\data\\z.MDF'",
       {"Cannot open backup device 'c:\\kq.tmp'. Operating system error 2(The system cannot find "
        "the file specified.).",
        "RESTORE DATABASE is terminating abnormally."}},
      {"RESTORE DATABASE zvcer446 FROM  DISK = N'c:\\other.bak' WITH  FILE = 1,  NOUNLOAD ,  "
       "STATS = 10,  RECOVERY ,  REPLACE ,MOVE 'zvcer446_log' TO N'C:\\data\\z.LDF',MOVE "
       "'zvcer446_data' TO N'C:\\data\\z.MDF'",
       {"Logical file 'zvcer446_log' is not part of database 'zvcer446'. Use RESTORE FILELISTONLY "
        "to list the logical file names.",
        "RESTORE DATABASE is terminating abnormally."}},
      {"use nowhere",
       {"Database 'nowhere' does not exist. Make sure that the name is entered correctly."}},
      {"Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ",
       {"Invalid object name 't_sys_system'."}},                        // master has no such table
      {"drop table t_sys_system", {"Incorrect syntax near 'table'."}},  // not a SQL engine
  };
  // Every statement must fail with -1 and exactly the listed messages, and a following "use
  // master" must succeed on the same connection.
  for (const Case& c : cases) {
    sqlca->sql_execute_immediate(c.statement);
    EXPECT_EQ(sqlca->sql_code, -1) << c.statement;
    std::string expected;
    for (const std::string& message : c.messages) {
      // Messages are joined with CRLF: two messages A and B give "A\r\nB", and a single message
      // gives itself.
      expected += (expected.empty() ? "" : "\r\n") + message;
    }
    EXPECT_EQ(sqlca->sql_error_text, expected) << c.statement;
    sqlca->sql_execute_immediate("use master");
    EXPECT_EQ(sqlca->sql_code, 0) << "after " << c.statement << ": "
                                  << sqlca->sql_error_text.value_or("");
  }

  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  // The refused statements changed nothing: both seeded databases remain and fresh was never made.
  EXPECT_TRUE(state->database("busy"));
  EXPECT_TRUE(state->database("zvcer446"));
  EXPECT_FALSE(state->database("fresh"));
  // Recorded statements keep their order: the first RESTORE (no kq.tmp on drive C) got 3201 then
  // 3013, and the second (other.bak's logical names) got 3234 then 3013.
  EXPECT_THAT(state->statements_starting("RESTORE")[0].errors, ElementsAre(3201, 3013));
  EXPECT_THAT(state->statements_starting("RESTORE")[1].errors, ElementsAre(3234, 3013));
}

TEST_F(TdsServerTest, AWholeInstallationLeavesTheCatalogueAsASqlServerWould) {
  // The backup's logical names zvcer446_data and zvcer446_log match the MOVE clauses of the
  // RESTORE below.
  write_template("kq.tmp", "zvcer446");
  start();
  auto admin = connect_admin();
  ASSERT_EQ(admin->sql_code, 0);
  for (const char* statement :
       {"dbo.sp_addlogin 'zvcer446','esnba'", "dbo.sp_addsrvrolemember N'zvcer446', sysadmin"}) {
    admin->sql_execute_immediate(std::string(statement));
    EXPECT_EQ(admin->sql_code, 0) << statement << ": " << admin->sql_error_text.value_or("");
  }
  // The admin leaves before the new login connects, so the rest runs only with the login the first
  // two statements made.
  admin->sql_disconnect();

  // Succeeding here shows that sp_addlogin stored that login with its password.
  auto product = connect("zvcer446", "esnba");
  ASSERT_EQ(product->sql_code, 0) << product->sql_error_text.value_or("");
  for (const char* statement :
       {"CREATE DATABASE zvcer446  ON PRIMARY (NAME = N'zvcer446_Data', FILENAME = "
        "N'C:\\data\\zvcer446_Data.MDF' , SIZE = 12, FILEGROWTH = 30%) LOG ON (NAME = "
        "N'zvcer446_Log', FILENAME = N'C:\\data\\zvcer446_Log.LDF' , SIZE = 12, FILEGROWTH = 30%)",
        "RESTORE DATABASE zvcer446 FROM  DISK = N'c:\\kq.tmp' WITH  FILE = 1,  NOUNLOAD ,  STATS = "
        "10,  RECOVERY ,  REPLACE ,MOVE 'zvcer446_log' TO N'C:\\data\\zvcer446_Log.LDF',MOVE "
        "'zvcer446_data' TO N'C:\\data\\zvcer446_Data.MDF'",
        "exec dbo.sp_defaultdb N'zvcer446', N'zvcer446'", "use zvcer446",
        // DB-Library sessions keep QUOTED_IDENTIFIER off: the double quotes make a string.
        "Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ",
        "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , sys_ver_flag , "
        "sys_inited ) values ( 'Is_Distributed' , '分店/配送中心' , '2' , '' , '1' ) "}) {
    product->sql_execute_immediate(std::string(statement));
    EXPECT_EQ(product->sql_code, 0) << statement << ": " << product->sql_error_text.value_or("");
  }
  // The row is there once: a second insert breaks the key.
  product->sql_insert(
      "insert into t_sys_system ( sys_var_id , sys_var_name ) values ( 'Is_Distributed' , 'x' ) ");
  EXPECT_EQ(product->sql_code, -1);
  EXPECT_THAT(product->sql_error_text.value_or(""), HasSubstr("Violation of PRIMARY KEY"));
  product->sql_disconnect();

  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  // Ownership goes to the login that ran CREATE DATABASE, the files keep the backup's logical
  // names at the MOVE targets, and the inserted row has replaced the template row.
  const TdsDatabase* database = state->database("zvcer446");
  ASSERT_TRUE(database);
  EXPECT_EQ(database->owner, "zvcer446");
  EXPECT_THAT(database->files,
              ElementsAre(TdsFile{"zvcer446_data", "C:\\data\\zvcer446_Data.MDF", "data"},
                          TdsFile{"zvcer446_log", "C:\\data\\zvcer446_Log.LDF", "log"}));
  const TdsTable* table = database->table("t_sys_system");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows.size(), 1u);
  EXPECT_EQ(table->rows[0].at("sys_var_name"), "分店/配送中心");
  EXPECT_EQ(table->rows[0].at("sys_var_value"), "2");
  const TdsLogin* login = state->login("zvcer446");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->password, "esnba");
  EXPECT_TRUE(login->has_role("sysadmin"));
  EXPECT_EQ(login->default_database, "zvcer446");
}

TEST_F(TdsServerTest, NamesArriveWhetherBareBracketedOrQuoted) {
  // Each name holds a character the statements must quote: a closing bracket, doubled as ]] inside
  // brackets, and a single quote, doubled inside N'...'; the new login and its password are
  // non-ASCII text.
  seed_.catalogue.databases = {{"my db]", "sa", {}, {}}};
  seed_.catalogue.logins.push_back({"o'brien", "pw", {}, "master"});
  start();
  auto sqlca = connect_admin();
  ASSERT_EQ(sqlca->sql_code, 0);
  for (const char* statement :
       {"use [my db]]]", "use master", "Drop DATABASE [my db]]]", "dbo.sp_droplogin N'o''brien'",
        "sp_addlogin N'新用户','密码'", "sp_addsrvrolemember N'新用户', sysadmin"}) {
    sqlca->sql_execute_immediate(std::string(statement));
    EXPECT_EQ(sqlca->sql_code, 0) << statement << ": " << sqlca->sql_error_text.value_or("");
  }
  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  // Dropping through the quoted forms removed the right entries, and the new login exists with its
  // password and role.
  EXPECT_FALSE(state->database("my db]"));
  EXPECT_FALSE(state->login("o'brien"));
  ASSERT_TRUE(state->login("新用户"));
  EXPECT_EQ(state->login("新用户")->password, "密码");
  EXPECT_TRUE(state->login("新用户")->has_role("sysadmin"));
}

// The seed goes to the server as JSON and the catalogue comes back as JSON: every text,
// whatever JSON must escape in it, arrives byte for byte both ways.
TEST_F(TdsServerTest, SeededTextsComeBackByteForByte) {
  // Texts that JSON has to escape or encode: quotes, backslashes, control characters, an embedded
  // NUL (kept by the length 8 given to the constructor), a character outside the BMP, and the
  // empty string.
  const std::vector<std::string> texts = {"分店/配送中心",
                                          "say \"yes\"",
                                          "C:\\data\\",
                                          "a/b",
                                          "line\nbreak\ttab\r",
                                          std::string("nul\0byte", 8),
                                          "\x01\x1f\x7f",
                                          "𝄞 clef",
                                          ""};
  // Starts with only the key column, which is also the whole key.
  TdsTable table{{"编号"}, {"编号"}, {}};
  for (const std::string& text : texts) {
    // For the empty text the column name is the bare prefix, the same column that the final null
    // row fills.
    table.columns.push_back("列 " + text);
    // Each row's key is its index as text, so the nine rows get distinct keys 0 to 8.
    table.rows.push_back({{"编号", std::to_string(table.rows.size())}, {"列 " + text, text}});
  }
  // A null cell must come back as nullopt, not as an empty string.
  table.rows.push_back({{"编号", "null"}, {"列 ", std::nullopt}});
  seed_.catalogue.databases = {
      {"库\"名\"", "sa", {{"数据", "C:\\数据\\a.mdf", "data"}}, {{"表\t1", table}}}};
  // A login name with a backslash and a password made of texts[1] and texts[4], so quotes and
  // control characters pass through login data as well.
  seed_.catalogue.logins.push_back({"用户\\", texts[1] + texts[4], {"sysadmin"}, "库\"名\""});
  seed_.catalogue.sessions = {{"用户\\", "库\"名\""}};
  start();

  // state() reads the catalogue without stopping the server.
  std::optional<TdsCatalogue> state = server_->state();
  ASSERT_TRUE(state);
  const TdsDatabase* database = state->database("库\"名\"");
  ASSERT_TRUE(database);
  EXPECT_THAT(database->files, ElementsAre(TdsFile{"数据", "C:\\数据\\a.mdf", "data"}));
  const TdsTable* read = database->table("表\t1");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->columns, table.columns);
  EXPECT_EQ(read->key, table.key);
  EXPECT_EQ(read->rows, table.rows);
  const TdsLogin* login = state->login("用户\\");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->password, texts[1] + texts[4]);
  EXPECT_EQ(login->default_database, "库\"名\"");
  ASSERT_EQ(state->sessions.size(), 1u);
  EXPECT_EQ(state->sessions[0].login, "用户\\");
  EXPECT_EQ(state->sessions[0].database, "库\"名\"");
  // A seeded session has no connection behind it, so it is reported as not live.
  EXPECT_FALSE(state->sessions[0].live);
}

TEST_F(TdsServerTest, LoginsWithoutTheSysadminRoleAreRefusedWhatNeedsIt) {
  start();
  auto clerk = connect("clerk", "clerkpw");
  ASSERT_EQ(clerk->sql_code, 0);
  // clerk has no sysadmin role, so each statement is refused with exactly one message.
  const std::pair<const char*, const char*> cases[] = {
      {"CREATE DATABASE mine", "CREATE DATABASE permission denied in database 'master'."},
      {"sp_addlogin 'x','y'", "User does not have permission to perform this action."},
      {"sp_addsrvrolemember 'clerk', sysadmin",
       "User does not have permission to perform this action."},
  };
  for (const auto& [statement, message] : cases) {
    clerk->sql_execute_immediate(std::string(statement));
    EXPECT_EQ(clerk->sql_code, -1) << statement;
    EXPECT_EQ(clerk->sql_error_text, message);
  }
  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->database("mine"));
  // The refusals left no trace: no database mine and no role granted.
  EXPECT_FALSE(state->login("clerk")->has_role("sysadmin"));
}

TEST_F(TdsServerTest, AServerThatVanishesAfterAnsweringFailsTheNextStatementAndEveryLogin) {
  // TdsVanish holds after, count and reply, as seed_json writes them; here the server goes away
  // after create_database once its reply has gone out, so the client sees success but the next
  // statement and any new login fail.
  seed_.vanish = TdsVanish{"create_database", 1, true};
  start();
  auto sqlca = connect_admin();
  ASSERT_EQ(sqlca->sql_code, 0);
  sqlca->sql_execute_immediate(std::string("CREATE DATABASE gone"));
  EXPECT_EQ(sqlca->sql_code, 0) << sqlca->sql_error_text.value_or("");
  sqlca->sql_execute_immediate(std::string("use gone"));
  EXPECT_EQ(sqlca->sql_code, -1);
  EXPECT_THAT(sqlca->sql_error_text.value_or(""), Not(IsEmpty()));
  EXPECT_EQ(connect_admin()->sql_code, -1);

  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->vanished);
  EXPECT_TRUE(state->database("gone"));
  // The use statement never reached the server's record.
  EXPECT_THAT(state->statements_starting("use"), IsEmpty());
}

TEST_F(TdsServerTest, AServerThatVanishesBeforeAnsweringFailsTheStatementItRan) {
  // Same point of vanishing, but before the reply.
  seed_.vanish = TdsVanish{"create_database", 1, false};
  start();
  auto sqlca = connect_admin();
  ASSERT_EQ(sqlca->sql_code, 0);
  sqlca->sql_execute_immediate(std::string("CREATE DATABASE gone"));
  EXPECT_EQ(sqlca->sql_code, -1);
  std::optional<TdsCatalogue> state = server_->stop();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->database("gone"));  // it ran; the client only never heard so
}

// DB-Library cancels a statement whose results are still pending with an attention, and waits
// for the server's acknowledgement before the connection can be used again.
TEST_F(TdsServerTest, ACancelledStatementIsAcknowledgedAndTheConnectionGoesOn) {
  // This test drives DB-Library directly instead of runvex::Transaction, because it needs dbcancel
  // on a statement with unread results.
  start();
  ASSERT_EQ(dbinit(), kSucceed);
  // Without a handler DB-Library ends the process on a time-out.
  dberrhandle([](DBPROCESS*, int, int, int, char*, char*) { return INT_CANCEL; });
  LOGINREC* login = dblogin();
  DBSETLUSER(login, "sa");
  DBSETLPWD(login, kAdminPassword);
  // UTF-8 client charset and TDS protocol 7.4.
  DBSETLCHARSET(login, "UTF-8");
  dbsetlversion(login, DBVERSION_74);
  // Login time-out of 5 seconds.
  dbsetlogintime(5);
  dbsettime(10);  // a server that never acknowledges fails the test instead of hanging it
  // dbopen here takes host:port with a colon, unlike the comma form of server_name() that the
  // transaction uses.
  const std::string server = "127.0.0.1:" + std::to_string(server_->port());
  DBPROCESS* process = dbopen(login, server.c_str());
  dbloginfree(login);
  ASSERT_NE(process, nullptr);

  // The first query runs, but its row is never fetched before dbcancel.
  dbcmd(process, "select name from master.dbo.sysdatabases where name ='master'");
  EXPECT_EQ(dbsqlexec(process), kSucceed);
  EXPECT_EQ(dbcancel(process), kSucceed);  // the row is still unread

  // The second query on the same process must return just its own row, so nothing of the cancelled
  // one is left on the connection.
  dbcmd(process, "select name from master.dbo.sysdatabases where name ='msdb'");
  EXPECT_EQ(dbsqlexec(process), kSucceed);
  EXPECT_EQ(dbresults(process), kSucceed);
  ASSERT_EQ(dbnextrow(process), REG_ROW);
  // dbdata is not NUL-terminated, so the length comes from dbdatlen.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dbdata(process, 1)), dbdatlen(process, 1)),
            "msdb");
  EXPECT_EQ(dbnextrow(process), NO_MORE_ROWS);
  EXPECT_EQ(dbresults(process), NO_MORE_RESULTS);
  dbclose(process);
  // Resets the global time-out and frees DB-Library's state, so later tests do not inherit either.
  dbsettime(0);
  dbexit();
}

}  // namespace
}  // namespace tarvik::testing
