// tds_test_server.cpp: running the TDS test server as a child process and translating its
// catalogue to and from JSON.
#include "tds_test_server.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>

// Handed to posix_spawn so that the server inherits this process's environment, with TDSPORT
// already removed.
extern char** environ;

namespace tarvik::testing {

namespace {

// Guards only: a server that has not answered in this long has failed.
constexpr auto kAnswerLimit = std::chrono::seconds(60);
// How long end_child waits for the server to exit after closing its input, before killing it.
constexpr auto kExitLimit = std::chrono::seconds(10);
// The server's own limits, so that it never outlives a test run that lost it.
constexpr const char* kLifetimeSeconds = "900";
// Passed as --lifetime and --idle on the server's command line.
constexpr const char* kIdleSeconds = "300";

// ASCII-only case-insensitive comparison: lengths must match, and other bytes, such as those of
// UTF-8 sequences, compare exactly, so "ZVCER446" equals "zvcer446".
bool same_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// --- The catalogue as JSON ------------------------------------------------------------------
// Qt holds text as UTF-16; the catalogue's strings are UTF-8 on both sides.

QString qt(std::string_view s) {
  // The explicit size keeps embedded NUL bytes.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Compact output has no line breaks.
std::string compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A string as it stands, a number or boolean as text; nothing for null or a missing value.
std::optional<std::string> text_of(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString().toStdString();
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers as integers; the range check keeps the conversion defined.
      if (std::trunc(d) == d && std::abs(d) < 0x1p63) {
        return std::to_string(static_cast<std::int64_t>(d));
      }
      return std::to_string(d);
    }
    case QJsonValue::Bool:
      return value.toBool() ? "true" : "false";
    default:
      // Null, undefined, arrays and objects have no text.
      return std::nullopt;
  }
}

// A missing key or a JSON null yields the fallback.
std::string field(const QJsonObject& object, const char* key, std::string fallback = "") {
  return text_of(object.value(key)).value_or(std::move(fallback));
}

// True only for JSON true or the string "true".
bool flag(const QJsonObject& object, const char* key) { return field(object, key) == "true"; }

QJsonArray strings_json(const std::vector<std::string>& items) {
  QJsonArray array;
  for (const std::string& item : items) array.append(qt(item));
  return array;
}

QJsonArray files_json(const std::vector<TdsFile>& files) {
  QJsonArray array;
  for (const TdsFile& f : files) {
    array.append(QJsonObject{
        {"logical", qt(f.logical)}, {"physical", qt(f.physical)}, {"type", qt(f.type)}});
  }
  return array;
}

QJsonObject tables_json(const std::map<std::string, TdsTable>& tables) {
  QJsonObject object;
  for (const auto& [name, table] : tables) {
    QJsonArray rows;
    for (const TdsRow& row : table.rows) {
      QJsonObject cells;
      for (const auto& [column, cell] : row) {
        // A nullopt cell becomes JSON null, which text_of turns back into nullopt on the way in.
        cells.insert(qt(column), cell ? QJsonValue(qt(*cell)) : QJsonValue(QJsonValue::Null));
      }
      rows.append(cells);
    }
    object.insert(qt(name), QJsonObject{{"columns", strings_json(table.columns)},
                                        {"key", strings_json(table.key)},
                                        {"rows", rows}});
  }
  return object;
}

// Serialises the seed as one compact JSON object; vanish is written only when set, with count as a
// number and reply as a boolean.
std::string seed_json(const TdsSeed& seed) {
  QJsonArray logins;
  for (const TdsLogin& login : seed.catalogue.logins) {
    logins.append(QJsonObject{{"name", qt(login.name)},
                              {"password", qt(login.password)},
                              {"roles", strings_json(login.roles)},
                              {"default_database", qt(login.default_database)}});
  }
  QJsonArray databases;
  for (const TdsDatabase& database : seed.catalogue.databases) {
    databases.append(QJsonObject{{"name", qt(database.name)},
                                 {"owner", qt(database.owner)},
                                 {"files", files_json(database.files)},
                                 {"tables", tables_json(database.tables)}});
  }
  QJsonArray sessions;
  for (const TdsSession& session : seed.catalogue.sessions) {
    sessions.append(QJsonObject{{"login", qt(session.login)}, {"database", qt(session.database)}});
  }
  QJsonObject drives;
  for (const auto& [letter, directory] : seed.drives) drives.insert(qt(letter), qt(directory));
  QJsonObject document{
      {"logins", logins}, {"databases", databases}, {"sessions", sessions}, {"drives", drives}};
  if (seed.vanish) {
    document.insert("vanish", QJsonObject{{"after", qt(seed.vanish->after)},
                                          {"count", seed.vanish->count},
                                          {"reply", seed.vanish->reply}});
  }
  return compact(document);
}

std::vector<std::string> strings_of(const QJsonValue& array) {
  std::vector<std::string> items;
  // Non-string items are turned into text, and nulls become empty strings.
  for (const auto& item : array.toArray()) items.push_back(text_of(item).value_or(""));
  return items;
}

std::vector<int> numbers_of(const QJsonValue& array) {
  std::vector<int> items;
  // A missing or null item counts as 0; text that is not a number makes std::stoi throw.
  for (const auto& item : array.toArray()) items.push_back(std::stoi(text_of(item).value_or("0")));
  return items;
}

std::vector<TdsFile> files_of(const QJsonValue& array) {
  std::vector<TdsFile> files;
  for (const auto& item : array.toArray()) {
    const QJsonObject f = item.toObject();
    // A file without a type is taken as data.
    files.push_back({field(f, "logical"), field(f, "physical"), field(f, "type", "data")});
  }
  return files;
}

// Rebuilds each table from its columns and key arrays and its row objects; row cells are keyed by
// column name, so column order comes only from the columns array.
std::map<std::string, TdsTable> tables_of(const QJsonValue& object) {
  std::map<std::string, TdsTable> tables;
  const QJsonObject named = object.toObject();
  for (auto t = named.constBegin(); t != named.constEnd(); ++t) {
    const QJsonObject definition = t.value().toObject();
    TdsTable table{
        strings_of(definition.value("columns")), strings_of(definition.value("key")), {}};
    for (const auto& item : definition.value("rows").toArray()) {
      const QJsonObject cells = item.toObject();
      TdsRow row;
      for (auto cell = cells.constBegin(); cell != cells.constEnd(); ++cell) {
        row[cell.key().toStdString()] = text_of(cell.value());
      }
      table.rows.push_back(std::move(row));
    }
    tables.emplace(t.key().toStdString(), std::move(table));
  }
  return tables;
}

// Turns one answer line into a catalogue; a parse error throws with its offset, and a missing
// section leaves that part empty.
TdsCatalogue catalogue_of(const std::string& answer) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer), &error);
  if (error.error != QJsonParseError::NoError) {
    throw std::runtime_error("bad JSON from the TDS server at " + std::to_string(error.offset) +
                             ": " + error.errorString().toStdString());
  }
  // A document that is not an object yields an empty object, and so an empty catalogue.
  const QJsonObject state = document.object();
  TdsCatalogue catalogue;
  for (const auto& item : state.value("logins").toArray()) {
    const QJsonObject l = item.toObject();
    catalogue.logins.push_back({field(l, "name"), field(l, "password"),
                                strings_of(l.value("roles")), field(l, "default_database")});
  }
  for (const auto& item : state.value("databases").toArray()) {
    const QJsonObject d = item.toObject();
    catalogue.databases.push_back({field(d, "name"), field(d, "owner"), files_of(d.value("files")),
                                   tables_of(d.value("tables"))});
  }
  for (const auto& item : state.value("sessions").toArray()) {
    const QJsonObject s = item.toObject();
    catalogue.sessions.push_back({field(s, "login"), field(s, "database"), flag(s, "live")});
  }
  for (const auto& item : state.value("statements").toArray()) {
    const QJsonObject s = item.toObject();
    catalogue.statements.push_back(
        {field(s, "login"), field(s, "database"), field(s, "text"), numbers_of(s.value("errors"))});
  }
  for (const auto& item : state.value("login_attempts").toArray()) {
    const QJsonObject a = item.toObject();
    catalogue.login_attempts.push_back(
        {field(a, "login"), flag(a, "ok"), numbers_of(a.value("errors"))});
  }
  catalogue.vanished = flag(state, "vanished");
  return catalogue;
}

// A file of the seed for the child to read; removed with this object.
class SeedFile {
 public:
  // On any failure path_ stays or becomes empty, which is how the caller detects it; write is
  // repeated because it may write less than asked.
  explicit SeedFile(const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tds-seed-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    path_ = name.data();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != text.size()) path_.clear();
  }
  ~SeedFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Not copyable, so a single owner unlinks the file.
  SeedFile(const SeedFile&) = delete;
  SeedFile& operator=(const SeedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// Case-insensitive through same_name, so a linear scan takes the place of the map's exact lookup.
const TdsTable* TdsDatabase::table(std::string_view table_name) const {
  for (const auto& [table_key, table] : tables) {
    if (same_name(table_key, table_name)) return &table;
  }
  return nullptr;
}

bool TdsLogin::has_role(std::string_view role) const {
  return std::any_of(roles.begin(), roles.end(),
                     [&](const std::string& r) { return same_name(r, role); });
}

const TdsDatabase* TdsCatalogue::database(std::string_view name) const {
  for (const TdsDatabase& d : databases) {
    if (same_name(d.name, name)) return &d;
  }
  return nullptr;
}

const TdsLogin* TdsCatalogue::login(std::string_view name) const {
  for (const TdsLogin& l : logins) {
    if (same_name(l.name, name)) return &l;
  }
  return nullptr;
}

// Matches the prefix case-insensitively, so "use" finds "USE master"; the results keep the
// recorded order and are copies.
std::vector<TdsStatement> TdsCatalogue::statements_starting(std::string_view prefix) const {
  std::vector<TdsStatement> found;
  for (const TdsStatement& s : statements) {
    if (s.text.size() >= prefix.size() && same_name(s.text.substr(0, prefix.size()), prefix)) {
      found.push_back(s);
    }
  }
  return found;
}

// Writes the backup as one compact JSON object marked tds_test_backup; the result is whether the
// stream is still good after flushing.
bool write_tds_backup(const std::filesystem::path& path, const TdsBackup& backup) {
  const std::string text = compact(QJsonObject{{"tds_test_backup", 1},
                                               {"database", qt(backup.database)},
                                               {"files", files_json(backup.files)},
                                               {"tables", tables_json(backup.tables)}});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

TdsTestServer::TdsTestServer(const TdsSeed& seed) {
  // TDSPORT is removed from this process's environment while the server lives and is restored by
  // the destructor; the child inherits the environment without it.
  if (const char* port = ::getenv("TDSPORT")) {
    saved_tdsport_ = port;
    ::unsetenv("TDSPORT");
  }
  // The seed file lives only during the constructor and is removed on every return, so the port
  // line is awaited before returning.
  const SeedFile seed_file(seed_json(seed));
  if (seed_file.path().empty()) {
    start_error_ = "the seed file could not be written";
    return;
  }
  // One socket pair carries the commands in and the answers out; a socket (not a pipe), so
  // that writing to a server that has gone fails instead of raising SIGPIPE.
  int ends[2];
  // SOCK_CLOEXEC keeps this end out of the child; dup2 onto stdin and stdout clears the flag on
  // the copies, so the child holds only its own end.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    start_error_ = "socketpair failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  std::string python = TARVIK_PYTHON;
  std::string script = TARVIK_TDS_SERVER;
  std::string seed_option = "--seed";
  std::string seed_path = seed_file.path();
  std::string lifetime_option = "--lifetime";
  std::string lifetime = kLifetimeSeconds;
  std::string idle_option = "--idle";
  std::string idle = kIdleSeconds;
  // posix_spawn needs mutable char*, so each argument is a local string; the command is the
  // interpreter, the script, --seed with the file, --lifetime and --idle.
  char* argv[] = {python.data(),
                  script.data(),
                  seed_option.data(),
                  seed_path.data(),
                  lifetime_option.data(),
                  lifetime.data(),
                  idle_option.data(),
                  idle.data(),
                  nullptr};
  // posix_spawn takes a path with no PATH search, and it returns an error number instead of
  // setting errno.
  const int spawned = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // With the child's end closed in the parent, the child is its only holder, so its exit shows as
  // end of file on channel_.
  channel_ = ends[0];
  if (spawned != 0) {
    pid_ = -1;
    start_error_ = "cannot start " + python + ": error " + std::to_string(spawned);
    return;
  }
  // The server has read its seed once it names its port.
  const std::optional<std::string> line = read_line();
  if (!line || line->rfind("port ", 0) != 0) {
    start_error_ = "the server did not start: " + line.value_or("no answer");
    end_child();
    return;
  }
  // For example, "port 51234" gives 51234; stoi throws if the rest is not a number.
  port_ = std::stoi(line->substr(5));
}

TdsTestServer::~TdsTestServer() {
  end_child();
  if (saved_tdsport_) ::setenv("TDSPORT", saved_tdsport_->c_str(), 1);
}

// Host and port joined by a comma.
std::string TdsTestServer::server_name() const { return "127.0.0.1," + std::to_string(port_); }

// Returns one line without its newline; bytes after it stay in pending_ for the next call. Waits
// at most kAnswerLimit per call, and gives nullopt on time-out, end of file, a receive error or a
// closed channel.
std::optional<std::string> TdsTestServer::read_line() {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  for (;;) {
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (channel_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd waiting{channel_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    // A signal interrupted the wait; retry with the time that is left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = ::recv(channel_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// One command line goes out and one JSON line comes back; MSG_NOSIGNAL turns a vanished server
// into a failed send instead of SIGPIPE, and a short send also counts as failure. catalogue_of
// throws on an answer that is not JSON.
std::optional<TdsCatalogue> TdsTestServer::command(const char* text) {
  if (channel_ < 0) return std::nullopt;
  const std::string line = std::string(text) + "\n";
  if (::send(channel_, line.data(), line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(line.size())) {
    return std::nullopt;
  }
  const std::optional<std::string> answer = read_line();
  if (!answer) return std::nullopt;
  return catalogue_of(*answer);
}

std::optional<TdsCatalogue> TdsTestServer::state() { return command("state"); }

// The final catalogue is read before the child is ended, and the child is ended even when no
// answer came.
std::optional<TdsCatalogue> TdsTestServer::stop() {
  std::optional<TdsCatalogue> last = command("stop");
  end_child();
  return last;
}

// Closes the channel first so the server sees end of input, polls for its exit every 10 ms up to
// kExitLimit, then kills it and waits. Leaves channel_ and pid_ at -1, so later calls, such as the
// destructor's after stop(), do nothing.
void TdsTestServer::end_child() {
  if (channel_ >= 0) {
    ::close(channel_);  // end of input: the server stops by itself
    channel_ = -1;
  }
  // pid_ is -1 when spawning failed.
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD and other errors mean there is nothing left to wait for.
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

}  // namespace tarvik::testing
