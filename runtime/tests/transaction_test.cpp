// transaction_test.cpp: the transaction object over the scripted SQL driver.
#include "runvex/transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "runvex/scripted_sql_driver.h"

namespace runvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Fixture in which each test gets its own scripted driver, installed for as long as the fixture
// lives, and a transaction that reaches that driver whenever it connects with kSqlServerDbms.
class TransactionTest : public ::testing::Test {
 protected:
  // Sets the properties as the installer does and connects.
  void connect(const String& log_id = "sa") {
    // The dbms property chooses the driver; other names reach no driver at all, as
    // AnUnknownOrNullDbmsFailsWithoutReachingAnyDriver shows.
    sqlca_->dbms = std::string(kSqlServerDbms);
    sqlca_->server_name = "127.0.0.1,1433";
    sqlca_->database = "master";
    sqlca_->log_id = log_id;
    sqlca_->log_pass = "secret";
    // Most tests take the default log id; ConnectingAgainWhileConnectedFailsAndKeepsTheConnection
    // passes a second id to show that the second call changes nothing.
    sqlca_->auto_commit = true;
    // Afterwards sql_code and sql_error_text hold the connect status. A test that needs a refused
    // connect scripts it with answer_connect before calling this.
    sqlca_->sql_connect();
  }

  // Failure means kSqlError plus some non-empty message. The wording is left open because failures
  // found before any driver is reached carry their own text.
  void expect_failed() const {
    EXPECT_EQ(sqlca_->sql_code, kSqlError);
    EXPECT_THAT(sqlca_->sql_error_text.value_or(""), Not(IsEmpty()));
  }

  // Success must also set the error text to an empty, non-null string, so the message of an
  // earlier failure never lingers.
  void expect_succeeded() const {
    EXPECT_EQ(sqlca_->sql_code, kSqlSuccess);
    EXPECT_EQ(sqlca_->sql_error_text, "");
  }

  // Declared before the transaction, which closes its connection when it goes.
  ScriptedSqlDriver server_;
  // install() returns a guard. While the guard lives, make_sql_driver hands out this scripted
  // driver, and when it ends the driver it replaced is back.
  ScopedSqlDriver installed_ = server_.install();
  // A Ref, so DestroyingAConnectedTransactionClosesItsConnection can reset it and end the
  // transaction before the fixture goes.
  Ref<Transaction> sqlca_ = create<Transaction>();
};

// The properties hold leading and trailing spaces, a backslash, a non-ASCII log id and an empty
// password. The driver must receive each of them byte for byte, with no trimming or escaping.
TEST_F(TransactionTest, ConnectHandsThePropertiesToTheDriverAsTheyStand) {
  sqlca_->dbms = std::string(kSqlServerDbms);
  sqlca_->server_name = " host\\inst ";
  sqlca_->database = "master";
  sqlca_->log_id = "管理员";
  sqlca_->log_pass = "";
  sqlca_->auto_commit = true;
  sqlca_->sql_connect();

  expect_succeeded();
  EXPECT_TRUE(sqlca_->connected());
  // Fields in the order of SqlConnectionProperties: dbms, server name, database, log id, password,
  // auto commit.
  SqlConnectionProperties expected{
      std::string(kSqlServerDbms), " host\\inst ", "master", "管理员", "", true};
  EXPECT_THAT(server_.connections(), ElementsAre(expected));
}

TEST_F(TransactionTest, ARefusedConnectionLeavesTheTransactionDisconnected) {
  // The scripted refusal's status and message are copied into the transaction unchanged.
  server_.answer_connect({kSqlError, "Login failed for user 'sa'.", {}});
  connect();
  EXPECT_EQ(sqlca_->sql_code, kSqlError);
  EXPECT_EQ(sqlca_->sql_error_text, "Login failed for user 'sa'.");
  EXPECT_FALSE(sqlca_->connected());

  // With no connection the statement fails before anything is sent, so statements() stays empty.
  sqlca_->sql_execute_immediate("use master");
  expect_failed();
  EXPECT_THAT(server_.statements(), IsEmpty());
}

TEST_F(TransactionTest, ConnectingAgainWhileConnectedFailsAndKeepsTheConnection) {
  connect("sa");
  // The second connect fails, the first connection is kept, and the driver sees only one
  // connection.
  connect("other");
  expect_failed();
  EXPECT_TRUE(sqlca_->connected());
  EXPECT_EQ(server_.connections().size(), 1u);
}

TEST_F(TransactionTest, AnUnknownOrNullDbmsFailsWithoutReachingAnyDriver) {
  // A name no driver is registered for, a near-miss spelling and a null String. The null case is
  // why the trace uses value_or.
  for (const String& dbms : {String("ODBC"), String("mss microsoft sql server 6.x"), String()}) {
    SCOPED_TRACE(dbms.value_or("(null)"));
    sqlca_->dbms = dbms;
    sqlca_->sql_connect();
    expect_failed();
    // Only a non-null name can be quoted in the message; for null, some error text is enough.
    if (dbms) {
      EXPECT_THAT(*sqlca_->sql_error_text, HasSubstr(*dbms));
    }
    EXPECT_FALSE(sqlca_->connected());
  }
  EXPECT_THAT(server_.connections(), IsEmpty());
}

TEST_F(TransactionTest, StatementsOnADisconnectedTransactionFailAndSendNothing) {
  // Runs every statement kind, disconnect included, and expects each to fail. The select's output
  // variable must keep its earlier value because nothing ran.
  auto run_each_statement = [&] {
    String out = "kept";
    sqlca_->sql_select_into("select name from t where name =' ' ", {"x"}, out);
    expect_failed();
    EXPECT_EQ(out, "kept");
    sqlca_->sql_execute_immediate("use master");
    expect_failed();
    sqlca_->sql_delete("delete from t ");
    expect_failed();
    sqlca_->sql_insert("insert into t values ( 1 ) ");
    expect_failed();
    sqlca_->sql_disconnect();
    expect_failed();
  };
  run_each_statement();  // never connected
  connect();
  // Disconnecting a live connection succeeds, and it is the only disconnect the driver ever
  // counts.
  sqlca_->sql_disconnect();
  expect_succeeded();
  run_each_statement();  // after a disconnect
  EXPECT_THAT(server_.statements(), IsEmpty());
  // The failed disconnects of the second run never reached the driver.
  EXPECT_EQ(server_.disconnects(), 1);
}

TEST_F(TransactionTest, ImmediateDeleteAndInsertTextsAreSentUnchanged) {
  connect();
  // The text already holds a ' ' place and a doubled quote. execute_immediate takes no inputs, so
  // nothing is filled or re-quoted.
  const std::string with_place = "exec dbo.sp_addlogin ' ', 'it''s' ";
  const std::string chinese =
      "insert into t_sys_system ( sys_var_name ) values ( '分店/配送中心' ) ";
  sqlca_->sql_execute_immediate(with_place);
  sqlca_->sql_delete("Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ");
  sqlca_->sql_insert(chinese);
  EXPECT_THAT(
      server_.statement_texts(),
      ElementsAre(with_place, "Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ",
                  chinese));
}

TEST_F(TransactionTest, ANullImmediateTextFailsAndSendsNothing) {
  connect();
  // A null text is refused locally rather than sent as an empty statement.
  sqlca_->sql_execute_immediate(String());
  expect_failed();
  EXPECT_THAT(server_.statements(), IsEmpty());
}

// One select_into case: a statement with ' ' places, the inputs that fill them in order, and the
// exact text the driver must receive.
struct PlaceCase {
  const char* name;
  std::string statement;
  std::vector<String> inputs;
  std::string sent;
  // Lets gtest name the case in its output.
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class InputPlaceTest : public TransactionTest, public ::testing::WithParamInterface<PlaceCase> {};

// The fill rule traced by the cases: each ' ' place becomes the next input wrapped in single
// quotes with every inner quote doubled, so it's goes out as 'it''s'. A null input becomes the
// bare word NULL.
TEST_P(InputPlaceTest, EachPlaceTakesTheNextInputAsAQuotedLiteral) {
  connect();
  String out;
  sqlca_->sql_select_into(GetParam().statement, GetParam().inputs, out);
  expect_succeeded();
  ASSERT_EQ(server_.statements().size(), 1u);
  EXPECT_EQ(server_.statements()[0].text, GetParam().sent);
  // select_into is recorded as a select, unlike the immediate, delete and insert statements, which
  // are recorded with select false.
  EXPECT_TRUE(server_.statements()[0].select);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, InputPlaceTest,
    ::testing::Values(
        PlaceCase{"one",
                  "select name from master.dbo.sysdatabases where name =' ' ",
                  {"kq_db"},
                  "select name from master.dbo.sysdatabases where name ='kq_db' "},
        PlaceCase{"in_order",
                  "select count ( a.spid ) from p a , d b where a.loginame =' ' and b.name =' ' ",
                  {"zvcer446", "kq_db"},
                  "select count ( a.spid ) from p a , d b where a.loginame ='zvcer446' and "
                  "b.name ='kq_db' "},
        PlaceCase{"quotes_doubled",
                  "select 1 where n =' ' ",
                  {"O'Brien''s"},
                  "select 1 where n ='O''Brien''''s' "},
        PlaceCase{"null_input", "select 1 where n =' ' ", {String()}, "select 1 where n =NULL "},
        PlaceCase{"empty_input", "select 1 where n =' ' ", {""}, "select 1 where n ='' "},
        PlaceCase{
            "chinese", "select 1 where n =' ' ", {"库存管理"}, "select 1 where n ='库存管理' "},
        // A value that looks like a place is not filled again.
        PlaceCase{"value_like_a_place",
                  "select 1 where a =' ' and b =' ' ",
                  {"' '", "x"},
                  "select 1 where a =''' ''' and b ='x' "},
        PlaceCase{"no_places", "select 1 ", {}, "select 1 "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Two places with one input, and one place with two inputs, both fail before sending: the counts
// must match exactly.
TEST_F(TransactionTest, PlacesAndInputsThatDoNotPairFailAndSendNothing) {
  connect();
  String out = "kept";
  sqlca_->sql_select_into("select 1 where a =' ' and b =' ' ", {"x"}, out);
  expect_failed();
  sqlca_->sql_select_into("select 1 where a =' ' ", {"x", "y"}, out);
  expect_failed();
  EXPECT_EQ(out, "kept");
  EXPECT_THAT(server_.statements(), IsEmpty());
}

// One scripted answer to a select and what the transaction must show afterwards: status, error
// text and output variable.
struct StatusCase {
  const char* name;
  ScriptedSqlAnswer answer;
  Long code;
  String error_text;
  String out;  // "kept" when the output variable must stay as it was
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class SelectStatusTest : public TransactionTest,
                         public ::testing::WithParamInterface<StatusCase> {};

// The output is written only on success. No row, an error or a null status all leave the variable
// as it was.
TEST_P(SelectStatusTest, StatusErrorTextAndOutputFollowTheAnswer) {
  connect();
  server_.answer_statement(GetParam().answer);
  String out = "kept";
  sqlca_->sql_select_into("select name from t where name =' ' ", {"x"}, out);
  EXPECT_EQ(sqlca_->sql_code, GetParam().code);
  EXPECT_EQ(sqlca_->sql_error_text, GetParam().error_text);
  EXPECT_EQ(out, GetParam().out);
}

// An integer column read into a String arrives as its decimal text. A null column makes the string
// null while the status stays success.
INSTANTIATE_TEST_SUITE_P(
    Answers, SelectStatusTest,
    ::testing::Values(
        StatusCase{"row", {kSqlSuccess, "", std::string("kq_db")}, kSqlSuccess, "", "kq_db"},
        StatusCase{"number_as_text", {kSqlSuccess, "", std::int64_t{42}}, kSqlSuccess, "", "42"},
        StatusCase{"null_column", {kSqlSuccess, "", std::monostate{}}, kSqlSuccess, "", String()},
        StatusCase{"no_row", {kSqlNoRow, "", {}}, kSqlNoRow, "", "kept"},
        StatusCase{
            "error",
            {kSqlError, "Invalid object name 't'.\r\nStatement(s) could not be prepared.", {}},
            kSqlError,
            "Invalid object name 't'.\r\nStatement(s) could not be prepared.",
            "kept"},
        StatusCase{"null_status", {Long(), "", std::string("x")}, Long(), "", "kept"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Both selects get the same scripted value, one read into a 16-bit Integer and one into a Long, so
// the two widths can be compared.
TEST_F(TransactionTest, WholeNumbersAreStoredAtTheWidthOfTheVariable) {
  connect();
  struct Case {
    SqlValue value;
    Integer integer;
    Long whole;
  };
  // 70000 does not fit in 16 bits and wraps as an assignment would: 70000 - 65536 = 4464. Text
  // with surrounding spaces still parses, and a null column gives a null of either type.
  const Case cases[] = {
      {std::int64_t{3}, 3, 3},
      {std::string(" 17 "), 17, 17},
      {std::int64_t{70000}, static_cast<std::int16_t>(4464), 70000},
      {std::int64_t{-1}, -1, -1},
      {std::monostate{}, Integer(), Long()},
  };
  for (const Case& c : cases) {
    // Two answers are queued because each round runs two selects, and answers are used in order.
    server_.answer_statement({kSqlSuccess, "", c.value});
    server_.answer_statement({kSqlSuccess, "", c.value});
    // 99 is a sentinel, so a variable left unchanged would not match the expected values.
    Integer integer = 99;
    Long whole = 99;
    sqlca_->sql_select_into("select count ( * ) from t ", {}, integer);
    expect_succeeded();
    sqlca_->sql_select_into("select count ( * ) from t ", {}, whole);
    expect_succeeded();
    EXPECT_EQ(integer, c.integer);
    EXPECT_EQ(whole, c.whole);
  }
}

TEST_F(TransactionTest, ATextThatIsNoWholeNumberFailsAndKeepsTheVariable) {
  connect();
  // Text with trailing non-digits is not read up to the first bad character; the whole select
  // fails instead.
  server_.answer_statement({kSqlSuccess, "", std::string("12 apples")});
  Integer count = 5;
  sqlca_->sql_select_into("select name from t ", {}, count);
  expect_failed();
  EXPECT_EQ(count, 5);
}

// Five answers are queued in statement order. An empty answer counts as success, and Long() as a
// null status.
TEST_F(TransactionTest, EveryStatementReplacesTheStatusOfTheOneBefore) {
  connect();
  server_.answer_statement({kSqlError, "Cannot drop the database 'kq_db'.", {}});
  server_.answer_statement({});
  server_.answer_statement({kSqlNoRow, "", {}});
  server_.answer_statement({Long(), "", {}});
  server_.answer_statement({});

  sqlca_->sql_execute_immediate("Drop DATABASE kq_db");
  EXPECT_EQ(sqlca_->sql_code, kSqlError);
  sqlca_->sql_execute_immediate("use master");
  expect_succeeded();
  String name;
  sqlca_->sql_select_into("select name from t ", {}, name);
  EXPECT_EQ(sqlca_->sql_code, kSqlNoRow);
  sqlca_->sql_insert("insert into t values ( 1 ) ");
  // A null status from the driver is passed on as null, not turned into success or error.
  EXPECT_EQ(sqlca_->sql_code, Long());
  sqlca_->sql_delete("delete from t ");
  expect_succeeded();
}

// The second field of each recorded statement is the index of the connection it ran on, counted
// from 0 in connect order.
TEST_F(TransactionTest, StatementsRunOnTheConnectionMadeLast) {
  connect("sa");
  sqlca_->sql_execute_immediate("dbo.sp_addlogin 'kq','pw'");
  sqlca_->sql_disconnect();
  connect("kq");
  sqlca_->sql_execute_immediate("CREATE DATABASE kq_db");

  ASSERT_EQ(server_.connections().size(), 2u);
  EXPECT_EQ(server_.connections()[1].log_id, "kq");
  EXPECT_THAT(server_.statements(),
              ElementsAre(ScriptedSqlStatement{"dbo.sp_addlogin 'kq','pw'", 0, false},
                          ScriptedSqlStatement{"CREATE DATABASE kq_db", 1, false}));
}

TEST_F(TransactionTest, DestroyingAConnectedTransactionClosesItsConnection) {
  connect();
  EXPECT_TRUE(server_.connected());
  // Dropping the only reference ends the transaction, which closes the live connection exactly
  // once.
  sqlca_.reset();
  EXPECT_FALSE(server_.connected());
  EXPECT_EQ(server_.disconnects(), 1);
}

// Installations nest: the inner guard overrides the outer, and ending it brings the outer back.
// Once both end, make_sql_driver again finds a driver for kSqlServerDbms but none for an unknown
// name.
TEST(SqlDriverRegistryTest, AScopedRegistrationRestoresTheDriverItReplaced) {
  ScriptedSqlDriver outer;
  ScriptedSqlDriver inner;
  auto connect_once = [] {
    // A local transaction, so its connection closes at the end of the lambda, while the installing
    // guard is still alive.
    Transaction sqlca;
    sqlca.dbms = std::string(kSqlServerDbms);
    sqlca.sql_connect();
  };
  {
    ScopedSqlDriver outer_installed = outer.install();
    {
      ScopedSqlDriver inner_installed = inner.install();
      connect_once();
    }
    connect_once();
  }
  EXPECT_EQ(inner.connections().size(), 1u);
  EXPECT_EQ(outer.connections().size(), 1u);
  EXPECT_NE(make_sql_driver(kSqlServerDbms), nullptr);  // FreeTDS is back
  EXPECT_EQ(make_sql_driver("no such dbms"), nullptr);
}

}  // namespace
}  // namespace runvex
