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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <variant>

extern char** environ;

namespace tarvik::testing {

namespace {

// Guards only: a server that has not answered in this long has failed.
constexpr auto kAnswerLimit = std::chrono::seconds(60);
constexpr auto kExitLimit = std::chrono::seconds(10);
// The server's own limits, so that it never outlives a test run that lost it.
constexpr const char* kLifetimeSeconds = "900";
constexpr const char* kIdleSeconds = "300";

bool same_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// --- JSON, as much as the catalogue needs ---------------------------------------------------

struct Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::vector<std::pair<std::string, Json>>;

struct Json {
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<JsonArray>,
               std::shared_ptr<JsonObject>>
      value;

  const Json* get(std::string_view key) const {
    if (auto* object = std::get_if<std::shared_ptr<JsonObject>>(&value)) {
      for (const auto& [name, item] : **object) {
        if (name == key) return &item;
      }
    }
    return nullptr;
  }
  const JsonArray& array() const {
    static const JsonArray empty;
    auto* array = std::get_if<std::shared_ptr<JsonArray>>(&value);
    return array ? **array : empty;
  }
  const JsonObject& object() const {
    static const JsonObject empty;
    auto* object = std::get_if<std::shared_ptr<JsonObject>>(&value);
    return object ? **object : empty;
  }
  // A string as it stands, a number or boolean as text; nothing for null.
  std::optional<std::string> text() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* d = std::get_if<double>(&value)) {
      if (*d == static_cast<double>(static_cast<std::int64_t>(*d))) {
        return std::to_string(static_cast<std::int64_t>(*d));
      }
      return std::to_string(*d);
    }
    if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    return std::nullopt;
  }
  std::string string_or(std::string fallback) const { return text().value_or(std::move(fallback)); }
};

std::string field(const Json& object, std::string_view key, std::string fallback = "") {
  const Json* item = object.get(key);
  return item ? item->string_or(std::move(fallback)) : fallback;
}

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  Json document() {
    Json value = parse();
    skip_blanks();
    if (at_ != text_.size()) fail();
    return value;
  }

 private:
  [[noreturn]] void fail() const {
    throw std::runtime_error("bad JSON from the TDS server at " + std::to_string(at_));
  }
  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  char peek() {
    skip_blanks();
    if (at_ >= text_.size()) fail();
    return text_[at_];
  }

  Json parse() {
    const char c = peek();
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return {string()};
    if (take("null")) return {};
    if (take("true")) return {true};
    if (take("false")) return {false};
    return {number()};
  }

  Json object() {
    auto members = std::make_shared<JsonObject>();
    ++at_;
    if (peek() == '}') {
      ++at_;
      return {members};
    }
    for (;;) {
      if (peek() != '"') fail();
      std::string key = string();
      if (peek() != ':') fail();
      ++at_;
      members->emplace_back(std::move(key), parse());
      const char next = peek();
      ++at_;
      if (next == '}') return {members};
      if (next != ',') fail();
    }
  }

  Json array() {
    auto items = std::make_shared<JsonArray>();
    ++at_;
    if (peek() == ']') {
      ++at_;
      return {items};
    }
    for (;;) {
      items->push_back(parse());
      const char next = peek();
      ++at_;
      if (next == ']') return {items};
      if (next != ',') fail();
    }
  }

  double number() {
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    if (start == at_) fail();
    return std::stod(std::string(text_.substr(start, at_ - start)));
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) fail();
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        fail();
      }
    }
    return value;
  }

  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string string() {
    ++at_;  // the opening quote
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail();
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail();
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t unit = hex4();
          if (unit >= 0xD800 && unit <= 0xDBFF && take("\\u")) {
            const char32_t low = hex4();
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, unit);
          break;
        }
        default:
          fail();
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Writes JSON text; strings are UTF-8 and pass as they are, with the characters JSON
// requires escaped.
class JsonWriter {
 public:
  JsonWriter& string(std::string_view s) {
    out_ += '"';
    for (char c : s) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (byte < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        out_ += escaped;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
    return *this;
  }
  // A number or boolean, written as it stands.
  JsonWriter& literal(std::string_view text) {
    separate();
    out_ += text;
    fresh_ = false;
    return *this;
  }
  JsonWriter& key(std::string_view name) {
    separate();
    string(name);
    out_ += ':';
    fresh_ = true;
    return *this;
  }
  JsonWriter& open(char bracket) {
    separate();
    out_ += bracket;
    fresh_ = true;
    return *this;
  }
  JsonWriter& close(char bracket) {
    out_ += bracket;
    fresh_ = false;
    return *this;
  }
  // A value in an array or after a key.
  JsonWriter& value(const std::optional<std::string>& s) {
    separate();
    if (s) {
      string(*s);
    } else {
      out_ += "null";
    }
    fresh_ = false;
    return *this;
  }
  JsonWriter& strings(const std::vector<std::string>& items) {
    open('[');
    for (const std::string& item : items) value(item);
    return close(']');
  }
  const std::string& text() const { return out_; }

 private:
  void separate() {
    if (!fresh_ && !out_.empty()) out_ += ',';
    fresh_ = false;
  }
  std::string out_;
  bool fresh_ = true;
};

void write_files(JsonWriter& w, const std::vector<TdsFile>& files) {
  w.open('[');
  for (const TdsFile& f : files) {
    w.open('{').key("logical").value(f.logical).key("physical").value(f.physical);
    w.key("type").value(f.type).close('}');
  }
  w.close(']');
}

void write_tables(JsonWriter& w, const std::map<std::string, TdsTable>& tables) {
  w.open('{');
  for (const auto& [name, table] : tables) {
    w.key(name).open('{').key("columns").strings(table.columns).key("key").strings(table.key);
    w.key("rows").open('[');
    for (const TdsRow& row : table.rows) {
      w.open('{');
      for (const auto& [column, cell] : row) w.key(column).value(cell);
      w.close('}');
    }
    w.close(']').close('}');
  }
  w.close('}');
}

std::string seed_json(const TdsSeed& seed) {
  JsonWriter w;
  w.open('{').key("logins").open('[');
  for (const TdsLogin& login : seed.catalogue.logins) {
    w.open('{').key("name").value(login.name).key("password").value(login.password);
    w.key("roles").strings(login.roles).key("default_database").value(login.default_database);
    w.close('}');
  }
  w.close(']').key("databases").open('[');
  for (const TdsDatabase& database : seed.catalogue.databases) {
    w.open('{').key("name").value(database.name).key("owner").value(database.owner);
    w.key("files");
    write_files(w, database.files);
    w.key("tables");
    write_tables(w, database.tables);
    w.close('}');
  }
  w.close(']').key("sessions").open('[');
  for (const TdsSession& session : seed.catalogue.sessions) {
    w.open('{').key("login").value(session.login).key("database").value(session.database);
    w.close('}');
  }
  w.close(']').key("drives").open('{');
  for (const auto& [letter, directory] : seed.drives) w.key(letter).value(directory);
  w.close('}');
  if (seed.vanish) {
    w.key("vanish").open('{').key("after").value(seed.vanish->after);
    w.key("count").literal(std::to_string(seed.vanish->count));
    w.key("reply").literal(seed.vanish->reply ? "true" : "false").close('}');
  }
  w.close('}');
  return w.text();
}

std::vector<std::string> strings_of(const Json* array) {
  std::vector<std::string> items;
  if (array) {
    for (const Json& item : array->array()) items.push_back(item.string_or(""));
  }
  return items;
}

std::vector<int> numbers_of(const Json* array) {
  std::vector<int> items;
  if (array) {
    for (const Json& item : array->array()) items.push_back(std::stoi(item.string_or("0")));
  }
  return items;
}

std::vector<TdsFile> files_of(const Json* array) {
  std::vector<TdsFile> files;
  if (array) {
    for (const Json& f : array->array()) {
      files.push_back({field(f, "logical"), field(f, "physical"), field(f, "type", "data")});
    }
  }
  return files;
}

std::map<std::string, TdsTable> tables_of(const Json* object) {
  std::map<std::string, TdsTable> tables;
  if (!object) return tables;
  for (const auto& [name, t] : object->object()) {
    TdsTable table{strings_of(t.get("columns")), strings_of(t.get("key")), {}};
    if (const Json* rows = t.get("rows")) {
      for (const Json& r : rows->array()) {
        TdsRow row;
        for (const auto& [column, cell] : r.object()) row[column] = cell.text();
        table.rows.push_back(std::move(row));
      }
    }
    tables.emplace(name, std::move(table));
  }
  return tables;
}

TdsCatalogue catalogue_of(const Json& state) {
  TdsCatalogue catalogue;
  if (const Json* logins = state.get("logins")) {
    for (const Json& l : logins->array()) {
      catalogue.logins.push_back({field(l, "name"), field(l, "password"),
                                  strings_of(l.get("roles")), field(l, "default_database")});
    }
  }
  if (const Json* databases = state.get("databases")) {
    for (const Json& d : databases->array()) {
      catalogue.databases.push_back({field(d, "name"), field(d, "owner"), files_of(d.get("files")),
                                     tables_of(d.get("tables"))});
    }
  }
  if (const Json* sessions = state.get("sessions")) {
    for (const Json& s : sessions->array()) {
      const Json* live = s.get("live");
      catalogue.sessions.push_back(
          {field(s, "login"), field(s, "database"), live && live->text() == "true"});
    }
  }
  if (const Json* statements = state.get("statements")) {
    for (const Json& s : statements->array()) {
      catalogue.statements.push_back(
          {field(s, "login"), field(s, "database"), field(s, "text"), numbers_of(s.get("errors"))});
    }
  }
  if (const Json* attempts = state.get("login_attempts")) {
    for (const Json& a : attempts->array()) {
      const Json* ok = a.get("ok");
      catalogue.login_attempts.push_back(
          {field(a, "login"), ok && ok->text() == "true", numbers_of(a.get("errors"))});
    }
  }
  const Json* vanished = state.get("vanished");
  catalogue.vanished = vanished && vanished->text() == "true";
  return catalogue;
}

// A file of the seed for the child to read; removed with this object.
class SeedFile {
 public:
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
  SeedFile(const SeedFile&) = delete;
  SeedFile& operator=(const SeedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const TdsTable* TdsDatabase::table(std::string_view table_name) const {
  for (const auto& [name, table] : tables) {
    if (same_name(name, table_name)) return &table;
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

std::vector<TdsStatement> TdsCatalogue::statements_starting(std::string_view prefix) const {
  std::vector<TdsStatement> found;
  for (const TdsStatement& s : statements) {
    if (s.text.size() >= prefix.size() && same_name(s.text.substr(0, prefix.size()), prefix)) {
      found.push_back(s);
    }
  }
  return found;
}

bool write_tds_backup(const std::filesystem::path& path, const TdsBackup& backup) {
  JsonWriter w;
  w.open('{').key("tds_test_backup").literal("1").key("database").value(backup.database);
  w.key("files");
  write_files(w, backup.files);
  w.key("tables");
  write_tables(w, backup.tables);
  w.close('}');
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << w.text();
  return static_cast<bool>(out.flush());
}

TdsTestServer::TdsTestServer(const TdsSeed& seed) {
  if (const char* port = ::getenv("TDSPORT")) {
    saved_tdsport_ = port;
    ::unsetenv("TDSPORT");
  }
  const SeedFile seed_file(seed_json(seed));
  if (seed_file.path().empty()) {
    start_error_ = "the seed file could not be written";
    return;
  }
  // One socket pair carries the commands in and the answers out; a socket (not a pipe), so
  // that writing to a server that has gone fails instead of raising SIGPIPE.
  int ends[2];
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
  char* argv[] = {python.data(),
                  script.data(),
                  seed_option.data(),
                  seed_path.data(),
                  lifetime_option.data(),
                  lifetime.data(),
                  idle_option.data(),
                  idle.data(),
                  nullptr};
  const int spawned = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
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
  port_ = std::stoi(line->substr(5));
}

TdsTestServer::~TdsTestServer() {
  end_child();
  if (saved_tdsport_) ::setenv("TDSPORT", saved_tdsport_->c_str(), 1);
}

std::string TdsTestServer::server_name() const { return "127.0.0.1," + std::to_string(port_); }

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
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = ::recv(channel_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<TdsCatalogue> TdsTestServer::command(const char* text) {
  if (channel_ < 0) return std::nullopt;
  const std::string line = std::string(text) + "\n";
  if (::send(channel_, line.data(), line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(line.size())) {
    return std::nullopt;
  }
  const std::optional<std::string> answer = read_line();
  if (!answer) return std::nullopt;
  return catalogue_of(JsonReader(*answer).document());
}

std::optional<TdsCatalogue> TdsTestServer::state() { return command("state"); }

std::optional<TdsCatalogue> TdsTestServer::stop() {
  std::optional<TdsCatalogue> last = command("stop");
  end_child();
  return last;
}

void TdsTestServer::end_child() {
  if (channel_ >= 0) {
    ::close(channel_);  // end of input: the server stops by itself
    channel_ = -1;
  }
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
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
