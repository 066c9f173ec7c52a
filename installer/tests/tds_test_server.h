// tds_test_server.h: the TDS test server (tds_server/tds_server.py) run for one test: seeded
// with a catalogue, reached by FreeTDS on 127.0.0.1, and read back at the end.
//
// The server is a child process on a free loopback port. It speaks enough TDS 7.4 for
// DB-Library and knows the installer's statements; see tds_server.py for what it checks.
// Names compare case-insensitively, as on a server with a case-insensitive collation.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

// A row of a table: column name to value (null for NULL).
using TdsRow = std::map<std::string, std::optional<std::string>>;

struct TdsTable {
  std::vector<std::string> columns;
  std::vector<std::string> key;  // primary key columns; none when empty
  std::vector<TdsRow> rows;
};

struct TdsFile {
  std::string logical;
  std::string physical;       // the name the server was given, drive letter and all
  std::string type = "data";  // "data" or "log"
  friend bool operator==(const TdsFile&, const TdsFile&) = default;
};

struct TdsDatabase {
  std::string name;
  std::string owner = "sa";
  std::vector<TdsFile> files;
  std::map<std::string, TdsTable> tables;

  const TdsTable* table(std::string_view table_name) const;
};

struct TdsLogin {
  std::string name;
  std::string password;
  std::vector<std::string> roles;
  std::string default_database = "master";

  bool has_role(std::string_view role) const;
};

// A connection to a database: seeded ones stand for other users' programs; live ones are
// the clients connected at the moment the catalogue was read.
struct TdsSession {
  std::string login;
  std::string database = "master";
  bool live = false;
};

// A batch the server received, with the numbers of the errors it answered.
struct TdsStatement {
  std::string login;
  std::string database;  // the session's database when the batch arrived
  std::string text;
  std::vector<int> errors;
};

struct TdsLoginAttempt {
  std::string login;
  bool ok = false;
  std::vector<int> errors;
};

// What the server holds. A seed gives the first three; the server always adds the system
// databases master, model, msdb and tempdb.
struct TdsCatalogue {
  std::vector<TdsLogin> logins;
  std::vector<TdsDatabase> databases;
  std::vector<TdsSession> sessions;
  // Read back only:
  std::vector<TdsStatement> statements;
  std::vector<TdsLoginAttempt> login_attempts;
  bool vanished = false;

  const TdsDatabase* database(std::string_view name) const;
  const TdsLogin* login(std::string_view name) const;
  // The statements whose text starts with `prefix` (case-insensitive).
  std::vector<TdsStatement> statements_starting(std::string_view prefix) const;
};

// The server goes away (drops every connection, stops listening) once it has run `count`
// statements of the kind `after` ("create_database", "restore_database", "use", ...); with
// `reply` the last of them is still answered.
struct TdsVanish {
  std::string after;
  int count = 1;
  bool reply = true;
};

struct TdsSeed {
  TdsCatalogue catalogue;
  // Drive letter ("C") to the directory its paths name, as the installer maps them.
  std::map<std::string, std::string> drives;
  std::optional<TdsVanish> vanish;
};

// A template backup as the server's RESTORE reads it: the database it was taken of, its
// files (logical names first) and the tables it brings.
struct TdsBackup {
  std::string database;
  std::vector<TdsFile> files;
  std::map<std::string, TdsTable> tables;
};

// Writes `backup` to `path`; false when it cannot be written.
bool write_tds_backup(const std::filesystem::path& path, const TdsBackup& backup);

// While it lives, TDSPORT is removed from the environment: FreeTDS would send every
// connection to that port, even one whose server name gives its own.
class TdsTestServer {
 public:
  // Starts the server with `seed`. started() tells whether it is listening; start_error()
  // says why not.
  explicit TdsTestServer(const TdsSeed& seed);
  ~TdsTestServer();  // stops a server that is still running
  TdsTestServer(const TdsTestServer&) = delete;
  TdsTestServer& operator=(const TdsTestServer&) = delete;

  bool started() const { return port_ != 0; }
  const std::string& start_error() const { return start_error_; }
  int port() const { return port_; }
  // The server name that reaches it through the runtime: "127.0.0.1,<port>".
  std::string server_name() const;

  // The catalogue as it stands; nothing when the server cannot answer.
  std::optional<TdsCatalogue> state();
  // Stops the server and returns its final catalogue.
  std::optional<TdsCatalogue> stop();

 private:
  std::optional<std::string> read_line();
  std::optional<TdsCatalogue> command(const char* text);
  void end_child();

  std::optional<std::string> saved_tdsport_;
  pid_t pid_ = -1;
  int channel_ = -1;  // the child's stdin and stdout
  int port_ = 0;
  std::string pending_;
  std::string start_error_;
};

}  // namespace tarvik::testing
