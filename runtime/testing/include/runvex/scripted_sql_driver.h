// runvex/scripted_sql_driver.h: a SQL driver for tests that records connections and statements and
// answers from a script.
//
//   runvex::ScriptedSqlDriver server;
//   auto installed = server.install();  // under "MSS Microsoft SQL Server 6.x" for the scope
//   server.answer_statement({.code = 100});
//   ... run the code under test on a Transaction ...
//   EXPECT_EQ(server.statement_texts()[0], "select ...");
//
// Answers are taken in order: the next connection takes the next connect answer, the next
// statement the first answer whose fragment its text contains, else the next statement answer.
// Without an answer a connection or statement succeeds (a select with a null value).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runvex/sql_driver.h"

namespace runvex {

struct ScriptedSqlAnswer {
  Long code = kSqlSuccess;
  std::string error_text;
  SqlValue value;  // what a select reads
};

struct ScriptedSqlStatement {
  std::string text;
  std::size_t connection = 0;  // index into connections()
  bool select = false;         // a singleton select rather than an executed text
  friend bool operator==(const ScriptedSqlStatement&, const ScriptedSqlStatement&) = default;
};

class ScriptedSqlDriver {
 public:
  ScriptedSqlDriver();
  ~ScriptedSqlDriver();
  ScriptedSqlDriver(const ScriptedSqlDriver&) = delete;
  ScriptedSqlDriver& operator=(const ScriptedSqlDriver&) = delete;

  // Queues the answer to the next connection without one; an error code refuses it.
  void answer_connect(ScriptedSqlAnswer answer);
  // Queues the answer to the next statement that no fragment answer matches.
  void answer_statement(ScriptedSqlAnswer answer);
  // Answers every statement whose text contains `fragment`, ahead of the queue.
  void answer_statements_containing(std::string fragment, ScriptedSqlAnswer answer);

  // A factory of connections to this script, for register_sql_driver.
  SqlDriverFactory factory();
  // Registers this script under `dbms` for the life of the returned registration.
  [[nodiscard]] ScopedSqlDriver install(std::string dbms = std::string(kSqlServerDbms));

  // The properties of every connection attempt, in order, refused ones included.
  const std::vector<SqlConnectionProperties>& connections() const;
  const std::vector<ScriptedSqlStatement>& statements() const;
  std::vector<std::string> statement_texts() const;
  int disconnects() const;
  // Whether a connection is open now.
  bool connected() const;

 private:
  struct Script;
  class Connection;
  std::shared_ptr<Script> script_;  // shared with the connections, which may outlive this
};

}  // namespace runvex
