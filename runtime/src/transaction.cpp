// transaction.cpp: the transaction object's operations over the driver chosen by `dbms`.
#include "runvex/transaction.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>

namespace runvex {

namespace {

// The three characters that mark one input place in a statement; each occurrence is replaced by
// one input value.
constexpr std::string_view kInputPlace = "' '";

// The statement with each input place replaced, in order, by its input as a string literal
// (quotes doubled) or NULL. Places are looked for in the statement only, never in the values
// already put in. Nothing when the counts of places and inputs differ.
std::optional<std::string> fill_input_places(std::string_view statement,
                                             const std::vector<String>& inputs,
                                             std::string* error) {
  std::string filled;
  std::size_t next_input = 0;
  std::size_t from = 0;
  // Each search starts at `from`, just past the last place consumed, so quotes inside a value
  // already appended are never taken as places; e.g. "a = ' ' and b = ' '" with inputs {"it's",
  // null} becomes "a = 'it''s' and b = NULL".
  for (std::size_t at = statement.find(kInputPlace); at != std::string_view::npos;
       at = statement.find(kInputPlace, from)) {
    filled.append(statement, from, at - from);
    from = at + kInputPlace.size();
    // A place with no input left is dropped from the text but still counted, so the count check
    // below reports the extra places.
    if (next_input < inputs.size()) {
      const String& input = inputs[next_input];
      if (!input) {
        filled += "NULL";
      } else {
        filled += '\'';
        for (char c : *input) {
          if (c == '\'') filled += '\'';
          filled += c;
        }
        filled += '\'';
      }
    }
    ++next_input;
  }
  // The tail after the last place, or the whole statement when it has no place, is copied
  // unchanged.
  filled.append(statement, from);
  // Both too few and too many inputs fail here, leaving `error` set and returning nothing.
  if (next_input != inputs.size()) {
    *error = "The statement has " + std::to_string(next_input) + " input places for " +
             std::to_string(inputs.size()) + " input values.";
    return std::nullopt;
  }
  return filled;
}

// Stores a selected value into a whole number, wrapped to its width (null for a null column).
// Returns the error text when a text does not read as a whole number, leaving `out` as it was.
template <class T>
std::optional<std::string> store_whole_number(const SqlValue& value, std::optional<T>& out) {
  if (std::holds_alternative<std::monostate>(value)) {
    out.reset();
    return std::nullopt;
  }
  std::int64_t number = 0;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    number = *whole;
  } else {
    // Any payload other than null and int64 is read as text here; std::get throws
    // std::bad_variant_access for another alternative.
    const std::string& selected = std::get<std::string>(value);
    std::string_view text = selected;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars rejects a leading '+', so it is dropped, but only before a digit: "+5" reads
    // as 5, while "+" or "+-5" still fails.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') {
      text.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Empty text, a number outside int64, or trailing characters all fail; e.g. "  42 " reads as
    // 42, but "12abc" is rejected.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      return "The selected value \"" + selected + "\" is not a whole number.";
    }
  }
  using Unsigned = std::make_unsigned_t<T>;
  // Narrowing through the unsigned type keeps the low bits; for a 16-bit T, 70000 becomes 70000 -
  // 65536 = 4464.
  out = static_cast<T>(static_cast<Unsigned>(static_cast<std::uint64_t>(number)));
  return std::nullopt;
}

}  // namespace

Transaction::Transaction() = default;

// An open connection is closed on destruction; the status it returns is discarded.
Transaction::~Transaction() {
  if (driver_) driver_->disconnect();
}

void Transaction::set_status(SqlStatus status) {
  sql_code = status.code;
  sql_error_text = std::move(status.error_text);
}

bool Transaction::ensure_connected() {
  if (driver_) return true;
  set_status(SqlStatus::error("The transaction is not connected to a database."));
  return false;
}

void Transaction::sql_connect() {
  if (driver_) {
    set_status(SqlStatus::error("The transaction is already connected; disconnect it first."));
    return;
  }
  // A null dbms name yields no driver at all, and neither does a name make_sql_driver does not
  // return a driver for; both cases are reported below.
  std::unique_ptr<SqlDriver> driver = dbms ? make_sql_driver(*dbms) : nullptr;
  if (!driver) {
    set_status(
        SqlStatus::error(dbms ? "No database interface is known by the dbms name \"" + *dbms + "\"."
                              : std::string("The dbms name is null.")));
    return;
  }
  SqlStatus status = driver->connect({dbms, server_name, database, log_id, log_pass, auto_commit});
  // A null status counts as connected: only an error code leaves the transaction without one.
  if (!status.code || *status.code == kSqlSuccess) driver_ = std::move(driver);
  // The status is recorded even on failure; a driver that failed to connect is freed when `driver`
  // leaves scope.
  set_status(std::move(status));
}

void Transaction::sql_disconnect() {
  if (!ensure_connected()) return;
  // The driver is moved out first, so the transaction counts as disconnected whatever disconnect
  // returns, and the destructor will not disconnect it again.
  std::unique_ptr<SqlDriver> driver = std::move(driver_);
  set_status(driver->disconnect());
}

void Transaction::execute(std::string_view text) {
  if (!ensure_connected()) return;
  set_status(driver_->execute(text));
}

void Transaction::sql_execute_immediate(const String& text) {
  if (!text) {
    set_status(SqlStatus::error("The statement to execute is null."));
    return;
  }
  execute(*text);
}

// Delete and insert take no inputs: the statement goes to the driver unchanged, with no place
// filling.
void Transaction::sql_delete(std::string_view statement) { execute(statement); }

void Transaction::sql_insert(std::string_view statement) { execute(statement); }

std::optional<SqlValue> Transaction::select_value(std::string_view statement,
                                                  const std::vector<String>& inputs) {
  if (!ensure_connected()) return std::nullopt;
  std::string error;
  // On a count mismatch the driver is never called, and the count error becomes the status.
  std::optional<std::string> text = fill_input_places(statement, inputs, &error);
  if (!text) {
    set_status(SqlStatus::error(std::move(error)));
    return std::nullopt;
  }
  SqlSelectResult result = driver_->select_one(*text);
  // Unlike sql_connect, a null status code counts as failure here: only an explicit success code
  // lets a value through.
  bool succeeded = result.status.code && *result.status.code == kSqlSuccess;
  set_status(std::move(result.status));
  if (!succeeded) return std::nullopt;
  return std::move(result.value);
}

void Transaction::sql_select_into(std::string_view statement, const std::vector<String>& inputs,
                                  String& out) {
  std::optional<SqlValue> value = select_value(statement, inputs);
  // On any failure `out` keeps its previous value; only a successful select assigns it.
  if (!value) return;
  if (const auto* text = std::get_if<std::string>(&*value)) {
    out = *text;
  } else if (const auto* number = std::get_if<std::int64_t>(&*value)) {
    out = std::to_string(*number);
  } else {
    // Any other payload, in practice a null column, makes the target null.
    out.reset();
  }
}

void Transaction::sql_select_into(std::string_view statement, const std::vector<String>& inputs,
                                  Integer& out) {
  std::optional<SqlValue> value = select_value(statement, inputs);
  if (!value) return;
  // A text that does not read as a number replaces the success status with an error and leaves
  // `out` unchanged.
  if (auto error = store_whole_number(*value, out)) set_status(SqlStatus::error(std::move(*error)));
}

void Transaction::sql_select_into(std::string_view statement, const std::vector<String>& inputs,
                                  Long& out) {
  std::optional<SqlValue> value = select_value(statement, inputs);
  if (!value) return;
  if (auto error = store_whole_number(*value, out)) set_status(SqlStatus::error(std::move(*error)));
}

}  // namespace runvex
