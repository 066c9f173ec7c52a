// wf_connect_db_test.cpp: connecting sqlca to master under a named login: the properties
// and password it uses, the log line, the failure box, and the connection it leaves.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/scripted_sql_driver.h"
#include "runvex/scripted_ui.h"
#include "runvex/sql_driver.h"
#include "runvex/transaction.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::ScriptedUi;

// This line is appended to mle_1 after each successful connection, ending in CR LF so that
// successive lines stack.
constexpr const char* kLogLine = "连接数据库成功\r\n";

// Builds a failed connect answer: code -1 with the server's text. The refusal tests then expect
// sql_code -1 on sqlca.
runvex::ScriptedSqlAnswer refusal(std::string text) {
  runvex::ScriptedSqlAnswer answer;
  answer.code = -1;
  answer.error_text = std::move(text);
  return answer;
}

class WfConnectDbTest : public testing::InstallerTest {
 protected:
  // Runs `script` in the main window of `release`, after wf_init has filled the form.
  void in_main_window(const Release& release, const std::function<void(w_main&)>& script) {
    // All runs share ui_, so message boxes and dialogs can be inspected after the window closes.
    run_installer(release, ui_, script);
  }

  // The application's shared transaction, which wf_connect_db configures and connects.
  static runvex::Transaction& sqlca(w_main& w) { return *w.application().sqlca(); }

  ScriptedUi ui_;
  runvex::ScriptedSqlDriver server_;
  // Members initialise in declaration order, so server_ exists before install() registers it.
  // installed_ is destroyed first, which undoes the registration at the end of each test.
  runvex::ScopedSqlDriver installed_ = server_.install();
};

// Which password goes with which login.
struct PasswordCase {
  const char* label;
  const Release* release;
  // The login passed to wf_connect_db; it may be null.
  runvex::String as_logid;
  std::optional<runvex::String> is_logid;  // replaces wf_init's value when given
  std::string typed;                       // into sle_password
  // The log_pass the driver must receive.
  std::string expected;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.label; }

class PasswordTest : public WfConnectDbTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, ConnectsToMasterWithThePasswordOfTheLogin) {
  const PasswordCase& c = GetParam();
  in_main_window(*c.release, [&](w_main& w) {
    // Overrides wf_init's product login before the call, so any login can be made to count as the
    // product one.
    if (c.is_logid) w.is_logid = *c.is_logid;
    ScriptedUi::type(*w.sle_password, c.typed);
    EXPECT_EQ(w.wf_connect_db(c.as_logid), runvex::Boolean(true));
  });
  ASSERT_EQ(server_.connections().size(), 1u);
  const runvex::SqlConnectionProperties& used = server_.connections()[0];
  EXPECT_EQ(used.dbms, std::string("MSS Microsoft SQL Server 6.x"));
  EXPECT_EQ(used.database, std::string("master"));
  EXPECT_EQ(used.log_id, c.as_logid);
  EXPECT_EQ(used.log_pass, c.expected);
  EXPECT_EQ(used.auto_commit, runvex::Boolean(true));
}

// The typed password is used unless as_logid equals is_logid. So "sa" gets "secret", while
// zvcer446 (7.20), esnba223 (7.15) or "shop" once is_logid is "shop" get the fixed "tamblio". A
// null on either side never matches, not even null against null.
INSTANTIATE_TEST_SUITE_P(
    Logins, PasswordTest,
    ::testing::Values(
        PasswordCase{"administrator", &release_720, std::string("sa"), {}, "secret", "secret"},
        PasswordCase{"administrator_empty", &release_720, std::string("sa"), {}, "", ""},
        PasswordCase{
            "product_login", &release_720, std::string("zvcer446"), {}, "secret", "tamblio"},
        PasswordCase{
            "product_login_715", &release_715, std::string("esnba223"), {}, "secret", "tamblio"},
        PasswordCase{"login_from_ini", &release_720, std::string("shop"),
                     runvex::String(std::string("shop")), "secret", "tamblio"},
        PasswordCase{"other_login_715", &release_715, std::string("sa"), {}, "s", "s"},
        PasswordCase{"null_login", &release_720, std::nullopt, {}, "secret", "secret"},
        PasswordCase{"null_product_login", &release_720, std::string("zvcer446"),
                     runvex::String(std::nullopt), "secret", "secret"},
        PasswordCase{"both_null", &release_720, std::nullopt, runvex::String(std::nullopt),
                     "secret", "secret"}));

// The server named: the form's field as it stands (7.20), always the local server (7.15).
struct ServerCase {
  const char* label;
  const Release* release;
  std::string typed;
  std::string expected;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.label; }

class ServerNameTest : public WfConnectDbTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ServerNameTest, NamesTheServer) {
  const ServerCase& c = GetParam();
  in_main_window(*c.release, [&](w_main& w) {
    ScriptedUi::type(*w.sle_sqlserver, c.typed);
    // The result is not checked; only the server name the driver received matters here.
    w.wf_connect_db(std::string("sa"));
  });
  ASSERT_EQ(server_.connections().size(), 1u);
  EXPECT_EQ(server_.connections()[0].server_name, c.expected);
}

// 7.20 passes the field untouched, blanks and empty included. 7.15 ignores the field and always
// sends ".".
INSTANTIATE_TEST_SUITE_P(
    Fields, ServerNameTest,
    ::testing::Values(ServerCase{"as_typed", &release_720, "127.0.0.1,1433", "127.0.0.1,1433"},
                      ServerCase{"blanks_kept", &release_720, "  DBHOST ", "  DBHOST "},
                      ServerCase{"empty", &release_720, "", ""},
                      ServerCase{"local_715", &release_715, "127.0.0.1,1433", "."},
                      ServerCase{"empty_715", &release_715, "", "."}));

TEST_F(WfConnectDbTest, EachSuccessAppendsOneLogLineAndLeavesTheStatusLine) {
  in_main_window(release_720, [&](w_main& w) {
    w.mle_1->set_text(std::string("earlier\r\n"));
    w.st_info->set_text(std::string("正在连接数据库服务器..."));
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    // The second call uses the product login, so the log line does not depend on which login
    // connected.
    EXPECT_EQ(w.wf_connect_db(w.is_logid), runvex::Boolean(true));
    // Two successes append two lines after the existing text, and the earlier text is kept.
    EXPECT_EQ(w.mle_1->text(), "earlier\r\n" + std::string(kLogLine) + kLogLine);
    // wf_connect_db leaves the status line as the caller set it.
    EXPECT_EQ(w.st_info->text(), std::string("正在连接数据库服务器..."));
  });
  EXPECT_TRUE(ui_.message_boxes().empty());
}

TEST_F(WfConnectDbTest, Release715LogsNothing) {
  in_main_window(release_715, [&](w_main& w) {
    w.mle_1->set_text(std::string("earlier\r\n"));
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    // In 7.15 a successful connection leaves the log untouched.
    EXPECT_EQ(w.mle_1->text(), std::string("earlier\r\n"));
  });
}

// A null status counts as connected.
TEST_F(WfConnectDbTest, NullStatusCountsAsConnected) {
  runvex::ScriptedSqlAnswer null_status;
  // A null code, unlike -1, must not be treated as a failure.
  null_status.code = std::nullopt;
  server_.answer_connect(null_status);
  in_main_window(release_720, [&](w_main& w) {
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    // The log starts as "none", so exactly one line follows it.
    EXPECT_EQ(w.mle_1->text(), "none" + std::string(kLogLine));
  });
  EXPECT_TRUE(ui_.message_boxes().empty());
}

TEST_F(WfConnectDbTest, CallReplacesTheEarlierConnection) {
  in_main_window(release_720, [&](w_main& w) {
    ASSERT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    ASSERT_EQ(w.wf_connect_db(w.is_logid), runvex::Boolean(true));
    // The second call disconnects the first connection before connecting again, so exactly one
    // disconnect is seen.
    EXPECT_EQ(server_.disconnects(), 1);
    EXPECT_TRUE(sqlca(w).connected());
    EXPECT_TRUE(server_.connected());
  });
  ASSERT_EQ(server_.connections().size(), 2u);
  // The second connection uses wf_init's product login, which in 7.20 is zvcer446.
  EXPECT_EQ(server_.connections()[1].log_id, std::string("zvcer446"));
}

// A refused connection, in both releases: the box titled with the display name, no log
// line, false, nothing left open, and the properties stay on sqlca.
struct RefusalCase {
  const char* label;
  const Release* release;
  // The expected message-box title, which is the release's display name.
  const char* title;
  // The server_name left on sqlca: the typed address in 7.20, "." in 7.15.
  const char* server;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class RefusalTest : public WfConnectDbTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ShowsTheBoxAndLeavesSqlcaDisconnected) {
  const RefusalCase& c = GetParam();
  // Answers are consumed in order: the empty answer lets the "sa" connection succeed, and the
  // refusal then meets the product login.
  server_.answer_connect({});  // the administrator's connection
  server_.answer_connect(refusal("Login failed for user 'zvcer446'."));
  in_main_window(*c.release, [&](w_main& w) {
    ScriptedUi::type(*w.sle_sqlserver, "10.0.0.9");
    ScriptedUi::type(*w.sle_password, "typed");
    w.mle_1->set_text(std::string("earlier\r\n"));
    ASSERT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    const runvex::String log_before = w.mle_1->text();

    EXPECT_EQ(w.wf_connect_db(std::string(c.release->product_literal)), runvex::Boolean(false));

    // A refused connection adds no log line.
    EXPECT_EQ(w.mle_1->text(), log_before);
    runvex::Transaction& t = sqlca(w);
    EXPECT_FALSE(t.connected());
    EXPECT_FALSE(server_.connected());
    // The failed attempt leaves its properties on sqlca. log_pass is "tamblio" rather than "typed"
    // because the product login was used.
    EXPECT_EQ(t.sql_code, runvex::Long(-1));
    EXPECT_EQ(t.dbms, std::string("MSS Microsoft SQL Server 6.x"));
    EXPECT_EQ(t.server_name, std::string(c.server));
    EXPECT_EQ(t.database, std::string("master"));
    EXPECT_EQ(t.log_id, std::string(c.release->product_literal));
    EXPECT_EQ(t.log_pass, std::string("tamblio"));
    EXPECT_EQ(t.auto_commit, runvex::Boolean(true));
  });
  ASSERT_EQ(ui_.message_boxes().size(), 1u);
  EXPECT_EQ(ui_.message_boxes()[0].title, c.title);
  EXPECT_EQ(ui_.message_boxes()[0].text, "不能连接到数据库。");
}

// Both releases show the same box, and only the title and server name differ.
INSTANTIATE_TEST_SUITE_P(
    Releases, RefusalTest,
    ::testing::Values(RefusalCase{"v720", &release_720, "KantaraV720", "10.0.0.9"},
                      RefusalCase{"v715", &release_715, "KantaraV7.15[标准版]", "."}));

TEST_F(WfConnectDbTest, PasswordIsReadAgainAtTheNextAttempt) {
  // Only one refusal is queued, so the second attempt gets the driver's unscripted answer and
  // succeeds.
  server_.answer_connect(refusal("Login failed for user 'sa'."));
  in_main_window(release_720, [&](w_main& w) {
    ScriptedUi::type(*w.sle_password, "wrong");
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(false));
    // The failure adds nothing to the log.
    EXPECT_EQ(w.mle_1->text(), std::string("none"));
    ScriptedUi::type(*w.sle_password, "right");
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(true));
    EXPECT_EQ(w.mle_1->text(), "none" + std::string(kLogLine));
  });
  ASSERT_EQ(server_.connections().size(), 2u);
  // Each attempt reads sle_password afresh, so the second connection carries the corrected
  // password.
  EXPECT_EQ(server_.connections()[0].log_pass, std::string("wrong"));
  EXPECT_EQ(server_.connections()[1].log_pass, std::string("right"));
  // Only the failed attempt showed a box.
  EXPECT_EQ(ui_.message_boxes().size(), 1u);
}

// A server that cannot be reached is refused the same way: no driver under the dbms name.
TEST_F(WfConnectDbTest, MissingInterfaceIsARefusal) {
  // For this test's scope, an empty driver is registered under the dbms name in place of server_,
  // so connecting fails.
  runvex::ScopedSqlDriver none(std::string(runvex::kSqlServerDbms), {});
  in_main_window(release_720, [&](w_main& w) {
    EXPECT_EQ(w.wf_connect_db(std::string("sa")), runvex::Boolean(false));
    EXPECT_FALSE(sqlca(w).connected());
  });
  ASSERT_EQ(ui_.message_boxes().size(), 1u);
  // The box is titled with 7.20's display name, as for a refused login.
  EXPECT_EQ(ui_.message_boxes()[0].title, "KantaraV720");
}

}  // namespace
}  // namespace tarvik
