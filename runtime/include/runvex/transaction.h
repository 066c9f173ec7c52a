// runvex/transaction.h: the transaction object, the script's one handle on a database
// connection (`sqlca`).
//
// The properties are plain members named as the script names them. `sql_connect` chooses the
// driver registered under `dbms` (sql_driver.h). Every operation sets `sql_code` (0 success,
// 100 no row found, -1 error) and `sql_error_text` (the server's error messages of the
// statement in order, joined by "\r\n"; "" on success), so neither is ever left over from an
// earlier statement. A statement on a transaction that is not connected gives -1.
//
// Each statement commits on its own: the drivers never open a transaction of their own, and
// `auto_commit` is only handed to the driver.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "runvex/object.h"
#include "runvex/sql_driver.h"
#include "runvex/types.h"

namespace runvex {

class Transaction : public Object {
 public:
  Transaction();
  ~Transaction() override;  // closes a connection that is still open

  std::string_view class_name() const override { return "transaction"; }

  String dbms = std::string();
  String server_name = std::string();
  String database = std::string();
  String log_id = std::string();
  String log_pass = std::string();
  Boolean auto_commit = false;
  Long sql_code = kSqlSuccess;
  String sql_error_text = std::string();

  // Connects with the properties as they stand. Fails with -1 when already connected, when
  // no driver is registered under `dbms`, or when the driver cannot connect.
  void sql_connect();

  // Ends the connection; -1 when there is none.
  void sql_disconnect();

  bool connected() const { return driver_ != nullptr; }

  // Sends `text` unchanged.
  void sql_execute_immediate(const String& text);

  // Runs an embedded singleton select. Each input place "' '" (quote, blank, quote) takes the
  // next input as a string literal with its quotes doubled, or NULL for a null input; a count
  // of places that differs from the count of inputs fails with -1 and sends nothing. On
  // success the selected column goes into `out` (null for a null column); after 100 or -1
  // `out` keeps its value. A whole number stored into `Integer` or `Long` wraps to its width;
  // a text must read as a whole number.
  void sql_select_into(std::string_view statement, const std::vector<String>& inputs, String& out);
  void sql_select_into(std::string_view statement, const std::vector<String>& inputs, Integer& out);
  void sql_select_into(std::string_view statement, const std::vector<String>& inputs, Long& out);

  // Embedded delete and insert: they take no inputs and are sent unchanged.
  void sql_delete(std::string_view statement);
  void sql_insert(std::string_view statement);

 private:
  void set_status(SqlStatus status);
  // Runs the select and returns its value, or nothing after setting a failed status.
  std::optional<SqlValue> select_value(std::string_view statement,
                                       const std::vector<String>& inputs);
  void execute(std::string_view text);
  bool ensure_connected();

  std::unique_ptr<SqlDriver> driver_;  // the open connection, null when disconnected
};

}  // namespace runvex
