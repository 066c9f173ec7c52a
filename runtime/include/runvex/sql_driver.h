// runvex/sql_driver.h: the interface between the transaction object and a database client, and
// the process-wide registry of drivers by dbms name.
//
// A driver object serves one connection: the transaction makes a new one from the registered
// factory at each connect and drops it at disconnect. Every operation reports a status: code 0
// success, 100 no row found, -1 error, with the error text ("" on success).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "runvex/types.h"

namespace runvex {

// The dbms name of Microsoft SQL Server, served by FreeTDS's DB-Library unless a test has
// registered another driver under it.
inline constexpr std::string_view kSqlServerDbms = "MSS Microsoft SQL Server 6.x";

inline constexpr std::int32_t kSqlSuccess = 0;
inline constexpr std::int32_t kSqlNoRow = 100;
inline constexpr std::int32_t kSqlError = -1;

// What a connection or statement came to. The code is nullable because a scripted driver may
// answer with a null status; the real drivers always give 0, 100 or -1.
struct SqlStatus {
  Long code = kSqlSuccess;
  std::string error_text;

  static SqlStatus success() { return {}; }
  static SqlStatus no_row() { return {kSqlNoRow, {}}; }
  static SqlStatus error(std::string text) { return {kSqlError, std::move(text)}; }
};

// The one column a singleton select reads: null, a text or a whole number.
using SqlValue = std::variant<std::monostate, std::string, std::int64_t>;

struct SqlSelectResult {
  SqlStatus status;
  SqlValue value;  // meaningful only when the status is success
};

// The transaction's properties as they stand at connect.
struct SqlConnectionProperties {
  String dbms;
  String server_name;
  String database;
  String log_id;
  String log_pass;
  Boolean auto_commit;
  friend bool operator==(const SqlConnectionProperties&, const SqlConnectionProperties&) = default;
};

class SqlDriver {
 public:
  virtual ~SqlDriver() = default;  // closes the connection if it is still open

  // Opens the connection. After a failure the driver holds no connection.
  virtual SqlStatus connect(const SqlConnectionProperties& properties) = 0;

  // Runs a text as the server receives it, reading and discarding whatever it returns.
  virtual SqlStatus execute(std::string_view text) = 0;

  // Runs a select that must return exactly one row and reads its first column: 100 when it
  // returns no row, -1 when it fails or returns more than one row.
  virtual SqlSelectResult select_one(std::string_view text) = 0;

  virtual SqlStatus disconnect() = 0;

 protected:
  SqlDriver() = default;
};

using SqlDriverFactory = std::function<std::unique_ptr<SqlDriver>()>;

// Registers `factory` under `dbms` and returns the factory it replaces (empty when there was
// none). An empty factory removes the name.
SqlDriverFactory register_sql_driver(std::string dbms, SqlDriverFactory factory);

// A new driver for `dbms`, or null when no driver is registered under that name.
std::unique_ptr<SqlDriver> make_sql_driver(std::string_view dbms);

// Registers a driver for the life of a scope and then restores the one it replaced.
class ScopedSqlDriver {
 public:
  ScopedSqlDriver(std::string dbms, SqlDriverFactory factory)
      : dbms_(std::move(dbms)), previous_(register_sql_driver(dbms_, std::move(factory))) {}
  ~ScopedSqlDriver() { register_sql_driver(dbms_, std::move(previous_)); }
  ScopedSqlDriver(const ScopedSqlDriver&) = delete;
  ScopedSqlDriver& operator=(const ScopedSqlDriver&) = delete;

 private:
  std::string dbms_;
  SqlDriverFactory previous_;
};

}  // namespace runvex
