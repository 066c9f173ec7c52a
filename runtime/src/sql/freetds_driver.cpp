// sql/freetds_driver.cpp: the SQL Server driver over FreeTDS's DB-Library.
#include "sql/freetds_driver.h"

// clang-format off
#include <sybfront.h>
#include <sybdb.h>
// clang-format on

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runvex/ascii_case.h"
#include "sql/login_deadline.h"

namespace runvex {

namespace {

constexpr const char* kApplicationName = "runvex";
constexpr const char* kClientCharset = "UTF-8";
constexpr const char* kLineBreak = "\r\n";

// Server messages up to this severity are information ("Changed database context to ...").
constexpr int kMaxInformationSeverity = 10;

// dbresults keeps failing once the stream is broken; past this many failures of one statement
// the rest is cancelled rather than read.
constexpr int kMaxFailedResults = 256;

// The error messages of one connection's running statement, or of one login, in order.
struct ErrorSink {
  std::vector<std::string> messages;

  std::string joined(const char* fallback) const {
    if (messages.empty()) return fallback;
    std::string text;
    for (const std::string& message : messages) {
      if (!text.empty()) text += kLineBreak;
      text += message;
    }
    return text;
  }
};

// DB-Library's handlers are process-wide. Each connection carries its sink as its user data;
// during dbopen, before there is any, the login's sink is found through this thread's pointer.
thread_local ErrorSink* t_login_sink = nullptr;

ErrorSink* sink_of(DBPROCESS* process) {
  if (process) {
    if (auto* sink = reinterpret_cast<ErrorSink*>(dbgetuserdata(process))) return sink;
  }
  return t_login_sink;
}

void keep(ErrorSink* sink, std::string text) {
  if (!sink) return;
  try {
    sink->messages.push_back(std::move(text));
  } catch (const std::exception&) {
    // Nothing may leave a C callback; the statement still fails by its return code.
  }
}

int on_library_error(DBPROCESS* process, int /*severity*/, int number, int os_error, char* text,
                     char* os_text) {
  // SYBESMSG only says that the server sent an error message, which on_server_message keeps.
  if (number != SYBESMSG) {
    std::string message = text ? text : "";
    // The system error says why a connection failed ("Connection refused"); with a time-out it
    // is only the state the socket was left in.
    if (os_error > 0 && number != SYBETIME && os_text && *os_text) {
      message += " (";
      message += os_text;
      message += ")";
    }
    keep(sink_of(process), std::move(message));
  }
  // INT_CANCEL fails the call, and ends a login that has timed out (SYBETIME); INT_EXIT would
  // call exit().
  return INT_CANCEL;
}

int on_server_message(DBPROCESS* process, DBINT /*number*/, int /*state*/, int severity, char* text,
                      char* /*server*/, char* /*procedure*/, int /*line*/) {
  if (severity > kMaxInformationSeverity) keep(sink_of(process), text ? text : "");
  return 0;
}

// DB-Library stays initialised while any connection of the process is open or opening:
// dbexit closes every connection it knows, so it runs only when none is left.
std::mutex g_library_mutex;
int g_library_users = 0;

// One use of DB-Library, from a successful acquire to its destruction.
class LibraryUse {
 public:
  static std::optional<LibraryUse> acquire() {
    std::lock_guard lock(g_library_mutex);
    if (g_library_users == 0) {
      if (dbinit() != SUCCEED) return std::nullopt;
      dberrhandle(on_library_error);
      dbmsghandle(on_server_message);
    }
    ++g_library_users;
    return LibraryUse();
  }

  LibraryUse(LibraryUse&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  LibraryUse& operator=(LibraryUse&&) = delete;
  ~LibraryUse() {
    if (!held_) return;
    std::lock_guard lock(g_library_mutex);
    if (--g_library_users == 0) dbexit();
  }

 private:
  LibraryUse() = default;

  bool held_ = true;
};

struct LoginFree {
  void operator()(LOGINREC* login) const { dbloginfree(login); }
};
using OwnedLogin = std::unique_ptr<LOGINREC, LoginFree>;

struct ProcessClose {
  void operator()(DBPROCESS* process) const { dbclose(process); }
};
using OwnedProcess = std::unique_ptr<DBPROCESS, ProcessClose>;

// Sets the thread's login sink for the life of a dbopen.
class LoginSinkScope {
 public:
  explicit LoginSinkScope(ErrorSink* sink) : previous_(t_login_sink) { t_login_sink = sink; }
  ~LoginSinkScope() { t_login_sink = previous_; }
  LoginSinkScope(const LoginSinkScope&) = delete;
  LoginSinkScope& operator=(const LoginSinkScope&) = delete;

 private:
  ErrorSink* previous_;
};

// Logins run one at a time: the login time-out is a setting of the whole library.
std::mutex g_login_mutex;

std::string login_timed_out_text(std::chrono::seconds timeout) {
  const auto seconds = timeout.count();
  return "Login timed out: the server did not complete the login within " +
         std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
}

bool is_whole_number_type(int type) {
  switch (type) {
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBINTN:
    case SYBBIT:
    case SYBBITN:
      return true;
    default:
      return false;
  }
}

bool is_text_type(int type) {
  switch (type) {
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
    case SYBNTEXT:
    case SYBNVARCHAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string freetds_server_name(std::string_view server_name) {
  std::string_view host = server_name;
  std::optional<std::string_view> port;
  if (std::size_t comma = host.rfind(','); comma != std::string_view::npos) {
    port = host.substr(comma + 1);
    host = host.substr(0, comma);
  }
  const std::string_view machine = host.substr(0, host.find('\\'));
  const std::string_view instance = host.substr(machine.size());
  std::string name(machine == "." || ascii::equal_ignoring_case(machine, "(local)") ? "127.0.0.1"
                                                                                    : machine);
  name += instance;
  if (port) {
    name += ':';
    name += *port;
  }
  return name;
}

// One open connection: the DB-Library process and the sink its messages go to. DB-Library
// stays initialised for as long as it lives.
struct FreeTdsDriver::Connection {
  Connection(LibraryUse library_use, OwnedProcess owned_process)
      : library(std::move(library_use)), owned(std::move(owned_process)), process(owned.get()) {
    dbsetuserdata(process, reinterpret_cast<BYTE*>(&errors));
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends a text and reads all it returns, giving each regular row to `on_row`. On failure
  // the pending results are cancelled, so that the next statement finds the connection idle.
  template <class OnRow>
  bool run(std::string_view text, OnRow on_row) {
    errors.messages.clear();
    const std::string command(text);
    dbfreebuf(process);  // a command that never went out must not prefix this one
    bool ok = dbcmd(process, command.c_str()) == SUCCEED;
    if (ok) {
      ok = dbsqlexec(process) == SUCCEED;
      // Read on even after a failure: the rest of the statement's messages come with it.
      ok = read_results(on_row) && ok;
    }
    ok = ok && errors.messages.empty();
    if (!ok && !DBDEAD(process)) dbcancel(process);
    return ok;
  }

  template <class OnRow>
  bool read_results(OnRow on_row) {
    bool ok = true;
    int failures = 0;
    for (;;) {
      RETCODE result = dbresults(process);
      if (result == NO_MORE_RESULTS) return ok;
      if (result != SUCCEED) {
        ok = false;
        if (DBDEAD(process) || ++failures > kMaxFailedResults) return false;
        continue;
      }
      for (;;) {
        STATUS row = dbnextrow(process);
        if (row == NO_MORE_ROWS) break;
        if (row == FAIL || row == BUF_FULL) return false;
        if (row == REG_ROW) on_row();  // compute rows (positive ids) are no rows of the select
      }
    }
  }

  // The first column of the current row.
  SqlValue column_value() {
    constexpr int kColumn = 1;
    if (dbnumcols(process) < kColumn) return std::monostate{};
    BYTE* data = dbdata(process, kColumn);
    if (!data) return std::monostate{};
    const DBINT length = dbdatlen(process, kColumn);
    const int type = dbcoltype(process, kColumn);
    if (is_text_type(type)) return std::string(reinterpret_cast<const char*>(data), length);
    if (is_whole_number_type(type)) {
      DBBIGINT number = 0;
      if (dbconvert(process, type, data, length, SYBINT8, reinterpret_cast<BYTE*>(&number),
                    sizeof number) > 0) {
        return static_cast<std::int64_t>(number);
      }
    }
    // Anything else as DB-Library writes it as text; hexadecimal binary is the longest.
    std::vector<BYTE> buffer(2 * static_cast<std::size_t>(length) + 256);
    DBINT written = dbconvert(process, type, data, length, SYBCHAR, buffer.data(),
                              static_cast<DBINT>(buffer.size()));
    if (written < 0) return std::monostate{};
    return std::string(reinterpret_cast<const char*>(buffer.data()), written);
  }

  // In this order, so that the process closes while its sink is there and before DB-Library
  // may exit.
  LibraryUse library;
  ErrorSink errors;
  OwnedProcess owned;
  DBPROCESS* process;
};

FreeTdsDriver::FreeTdsDriver(std::chrono::seconds login_timeout) : login_timeout_(login_timeout) {}

FreeTdsDriver::~FreeTdsDriver() = default;

SqlStatus FreeTdsDriver::connect(const SqlConnectionProperties& properties) {
  if (connection_) return SqlStatus::error("The connection is already open.");
  std::optional<LibraryUse> library = LibraryUse::acquire();
  if (!library) return SqlStatus::error("DB-Library could not be initialised.");

  ErrorSink login_errors;
  OwnedProcess process;
  if (OwnedLogin login{dblogin()}) {
    const std::string server = freetds_server_name(properties.server_name.value_or(""));
    DBSETLUSER(login.get(), properties.log_id.value_or("").c_str());
    DBSETLPWD(login.get(), properties.log_pass.value_or("").c_str());
    DBSETLAPP(login.get(), kApplicationName);
    DBSETLCHARSET(login.get(), kClientCharset);
    if (properties.database && !properties.database->empty()) {
      DBSETLDBNAME(login.get(), properties.database->c_str());
    }
    // Without TDS 7.4 FreeTDS would fall back to a login that sends the password in clear.
    if (dbsetlversion(login.get(), DBVERSION_74) == SUCCEED) {
      std::lock_guard serialised(g_login_mutex);
      dbsetlogintime(static_cast<int>(login_timeout_.count()));
      LoginDeadline deadline;
      if (deadline.start(login_timeout_)) {
        LoginSinkScope scope(&login_errors);
        process.reset(dbopen(login.get(), server.c_str()));
        // A login that ended just as the deadline passed may have lost its socket: give it up.
        if (deadline.stop()) {
          process.reset();
          login_errors.messages = {login_timed_out_text(login_timeout_)};
        }
      } else {
        login_errors.messages.push_back("The login could not be watched for its time-out.");
      }
    } else {
      login_errors.messages.push_back("This FreeTDS cannot log in with TDS 7.4.");
    }
  }
  if (!process) {
    return SqlStatus::error(login_errors.joined("The connection to the server failed."));
  }
  connection_ = std::make_unique<Connection>(std::move(*library), std::move(process));
  return SqlStatus::success();
}

SqlStatus FreeTdsDriver::execute(std::string_view text) {
  if (!connection_) return SqlStatus::error("The connection is not open.");
  if (!connection_->run(text, [] {})) {
    return SqlStatus::error(connection_->errors.joined("The statement failed."));
  }
  return SqlStatus::success();
}

SqlSelectResult FreeTdsDriver::select_one(std::string_view text) {
  if (!connection_) return {SqlStatus::error("The connection is not open."), {}};
  std::int64_t rows = 0;
  SqlValue value;
  bool ok = connection_->run(text, [&] {
    if (rows++ == 0) value = connection_->column_value();
  });
  if (!ok) return {SqlStatus::error(connection_->errors.joined("The statement failed.")), {}};
  if (rows == 0) return {SqlStatus::no_row(), {}};
  if (rows > 1) return {SqlStatus::error("The select returned more than one row."), {}};
  return {SqlStatus::success(), std::move(value)};
}

SqlStatus FreeTdsDriver::disconnect() {
  if (!connection_) return SqlStatus::error("The connection is not open.");
  connection_.reset();
  return SqlStatus::success();
}

}  // namespace runvex
