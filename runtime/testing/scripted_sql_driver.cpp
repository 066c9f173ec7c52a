// scripted_sql_driver.cpp: the scripted SQL driver's record and answers.
#include "runvex/scripted_sql_driver.h"

#include <deque>
#include <utility>

namespace runvex {

// The state every Connection made by factory() shares with the driver through a shared_ptr, so the
// queued answers and the record stay reachable after the ScriptedSqlDriver itself is gone. Answers
// are consumed here, never per connection.
struct ScriptedSqlDriver::Script {
  std::deque<ScriptedSqlAnswer> connect_answers;
  std::deque<ScriptedSqlAnswer> statement_answers;
  std::vector<std::pair<std::string, ScriptedSqlAnswer>> fragment_answers;
  std::vector<SqlConnectionProperties> connections;
  std::vector<ScriptedSqlStatement> statements;
  int disconnects = 0;
  int open_connections = 0;

  // Pops the front answer. An empty queue gives a default answer (kSqlSuccess, no error text, a
  // default value), which is why an unscripted connection or statement succeeds.
  static ScriptedSqlAnswer take(std::deque<ScriptedSqlAnswer>& answers) {
    if (answers.empty()) return {};
    ScriptedSqlAnswer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }

  // Fragments are tried in the order they were added, and the first one found in the text wins; it
  // is not consumed, so it answers every later match too, and an empty fragment is found in any
  // text. With fragments "insert" then "select" and the text "select x", the second answers and
  // the statement queue is left untouched.
  ScriptedSqlAnswer answer_to(std::string_view text) {
    for (const auto& [fragment, answer] : fragment_answers) {
      if (text.find(fragment) != std::string_view::npos) return answer;
    }
    return take(statement_answers);
  }
};

class ScriptedSqlDriver::Connection final : public SqlDriver {
 public:
  explicit Connection(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  // Disconnecting on destruction keeps disconnects and open_connections in step, so connected()
  // turns false once every open connection object is gone.
  ~Connection() override {
    if (open_) disconnect();
  }

  SqlStatus connect(const SqlConnectionProperties& properties) override {
    // Recorded before the answer is taken, so refused attempts are listed too.
    script_->connections.push_back(properties);
    ScriptedSqlAnswer answer = Script::take(script_->connect_answers);
    // A null code or kSqlSuccess opens the connection; any other code refuses it, and the returned
    // status carries that code and text.
    open_ = !answer.code || *answer.code == kSqlSuccess;
    if (open_) {
      // The position of this attempt in connections, stored with each statement made on this
      // connection.
      index_ = script_->connections.size() - 1;
      ++script_->open_connections;
    }
    return {answer.code, std::move(answer.error_text)};
  }

  SqlStatus execute(std::string_view text) override {
    // On a closed or refused connection the statement is neither recorded nor given an answer.
    if (!open_) return SqlStatus::error("The scripted connection is not open.");
    script_->statements.push_back({std::string(text), index_, false});
    ScriptedSqlAnswer answer = script_->answer_to(text);
    return {answer.code, std::move(answer.error_text)};
  }

  SqlSelectResult select_one(std::string_view text) override {
    if (!open_) return {SqlStatus::error("The scripted connection is not open."), {}};
    // Recorded before answering, so statements answered with an error code still appear in
    // statements().
    script_->statements.push_back({std::string(text), index_, true});
    ScriptedSqlAnswer answer = script_->answer_to(text);
    // The answer's value is what the select reads; an unscripted answer yields the default
    // SqlValue.
    return {{answer.code, std::move(answer.error_text)}, std::move(answer.value)};
  }

  SqlStatus disconnect() override {
    // A second disconnect fails and is not counted again.
    if (!open_) return SqlStatus::error("The scripted connection is not open.");
    open_ = false;
    ++script_->disconnects;
    --script_->open_connections;
    return SqlStatus::success();
  }

 private:
  std::shared_ptr<Script> script_;
  bool open_ = false;
  std::size_t index_ = 0;
};

ScriptedSqlDriver::ScriptedSqlDriver() : script_(std::make_shared<Script>()) {}

ScriptedSqlDriver::~ScriptedSqlDriver() = default;

void ScriptedSqlDriver::answer_connect(ScriptedSqlAnswer answer) {
  script_->connect_answers.push_back(std::move(answer));
}

void ScriptedSqlDriver::answer_statement(ScriptedSqlAnswer answer) {
  script_->statement_answers.push_back(std::move(answer));
}

void ScriptedSqlDriver::answer_statements_containing(std::string fragment,
                                                     ScriptedSqlAnswer answer) {
  script_->fragment_answers.emplace_back(std::move(fragment), std::move(answer));
}

SqlDriverFactory ScriptedSqlDriver::factory() {
  // Every call makes a new Connection on the same script, so all connections draw from one set of
  // queues, in the order they connect and execute.
  return [script = script_] { return std::make_unique<Connection>(script); };
}

ScopedSqlDriver ScriptedSqlDriver::install(std::string dbms) {
  return ScopedSqlDriver(std::move(dbms), factory());
}

const std::vector<SqlConnectionProperties>& ScriptedSqlDriver::connections() const {
  return script_->connections;
}

const std::vector<ScriptedSqlStatement>& ScriptedSqlDriver::statements() const {
  return script_->statements;
}

std::vector<std::string> ScriptedSqlDriver::statement_texts() const {
  std::vector<std::string> texts;
  for (const ScriptedSqlStatement& statement : script_->statements) texts.push_back(statement.text);
  return texts;
}

int ScriptedSqlDriver::disconnects() const { return script_->disconnects; }

// open_connections counts connects that succeeded minus disconnects, so one open connection of
// several is enough for true.
bool ScriptedSqlDriver::connected() const { return script_->open_connections > 0; }

}  // namespace runvex
