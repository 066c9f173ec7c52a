// The runtime's registry: typed values under key paths in one text file, replaced atomically.
#include "runvex/registry_store.h"

#include "ascii_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runvex/ascii_case.h"
#include "runvex/file_replacement.h"
#include "runvex/system_calls.h"

namespace runvex {

namespace {

constexpr std::string_view kStringKind = "string";
constexpr std::string_view kHeader = "; runvex registry store";

// --- Small helpers -----------------------------------------------------------------------

using ascii::equal_ignoring_case;
using detail::is_blank;
using detail::trim_blanks;

using sys::FileDescriptor;

// --- Location ------------------------------------------------------------------------------

std::optional<std::string> store_path() {
  const char* explicit_path = std::getenv("RUNVEX_REGISTRY");
  if (explicit_path != nullptr && *explicit_path != '\0') return std::string(explicit_path);
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') {
    return std::string(config_home) + "/runvex/registry";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/runvex/registry";
  return std::nullopt;
}

// --- Reading -------------------------------------------------------------------------------

struct StoreFile {
  std::string text;
  std::optional<mode_t> mode;  // empty when there is no store yet
};

// The store's content; an empty StoreFile when it does not exist; nullopt when it exists
// but cannot be read, so that a write never replaces a store it could not read.
std::optional<StoreFile> read_store(const std::string& path) {
  const FileDescriptor fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (!fd.valid()) {
    if (errno == ENOENT) return StoreFile{};
    return std::nullopt;
  }
  struct stat info {};
  if (sys::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  StoreFile store;
  store.mode = info.st_mode & 07777;
  if (sys::read_to_end(fd.get(), store.text) != 0) return std::nullopt;
  return store;
}

// --- Format --------------------------------------------------------------------------------

// One line of the store, with what it means when it is understood.
struct Line {
  enum class Kind { other, key, value };
  Kind kind = Kind::other;
  std::string text;      // as in the file, without the line end
  std::string key_path;  // Kind::key
  std::string name;      // Kind::value
  std::string kind_tag;  // Kind::value: "string" or another kind this runtime does not know
  std::string data;      // Kind::value of kind "string": the value
};

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// Reads a quoted string starting at `pos`; on success `pos` is just past the closing quote.
bool parse_quoted(std::string_view line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    switch (line[pos++]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return false;
    }
  }
  return false;
}

bool is_kind_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

Line parse_line(std::string_view text) {
  Line line;
  line.text = text;
  // A store edited on Windows may have CRLF line ends; our own CRs are always escaped.
  if (text.ends_with('\r')) text.remove_suffix(1);
  const std::string_view body = trim_blanks(text);
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
    line.kind = Line::Kind::key;
    line.key_path = body.substr(1, body.size() - 2);
    return line;
  }
  std::size_t pos = 0;
  std::string name;
  if (!parse_quoted(body, pos, name)) return line;
  while (pos < body.size() && is_blank(body[pos])) ++pos;
  if (pos >= body.size() || body[pos] != '=') return line;
  ++pos;
  while (pos < body.size() && is_blank(body[pos])) ++pos;
  const std::size_t tag_begin = pos;
  while (pos < body.size() && is_kind_char(body[pos])) ++pos;
  if (pos == tag_begin || pos >= body.size() || body[pos] != ':') return line;
  const std::string_view tag = body.substr(tag_begin, pos - tag_begin);
  ++pos;
  if (tag == kStringKind) {
    std::string data;
    if (!parse_quoted(body, pos, data) || pos != body.size()) return line;
    line.data = std::move(data);
  }
  line.kind = Line::Kind::value;
  line.name = std::move(name);
  line.kind_tag = tag;
  return line;
}

std::vector<Line> parse_store(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(parse_line(text.substr(0, end)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string render_store(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) {
    text += line.text;
    text += '\n';
  }
  return text;
}

bool is_blank_line(const Line& line) {
  std::string_view text = line.text;
  if (text.ends_with('\r')) text.remove_suffix(1);
  return trim_blanks(text).empty();
}

Line key_line(std::string_view key_path) {
  Line line;
  line.kind = Line::Kind::key;
  line.key_path = key_path;
  line.text = "[" + std::string(key_path) + "]";
  return line;
}

Line string_value_line(std::string_view name, std::string_view data) {
  Line line;
  line.kind = Line::Kind::value;
  line.name = name;
  line.kind_tag = kStringKind;
  line.data = data;
  line.text = quote(name) + "=" + std::string(kStringKind) + ":" + quote(data);
  return line;
}

// The index of the first line of value `name` under any key line of path `key`.
std::optional<std::size_t> find_value(const std::vector<Line>& lines, std::string_view key,
                                      std::string_view name) {
  bool in_key = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == Line::Kind::key) {
      in_key = equal_ignoring_case(line.key_path, key);
    } else if (in_key && line.kind == Line::Kind::value && equal_ignoring_case(line.name, name)) {
      return i;
    }
  }
  return std::nullopt;
}

// Sets the string value `name` of `key` in `lines`, keeping every other line as it is.
void put_string_value(std::vector<Line>& lines, std::string_view key, std::string_view name,
                      std::string_view data) {
  if (const std::optional<std::size_t> found = find_value(lines, key, name)) {
    lines[*found] = string_value_line(lines[*found].name, data);  // keeps the first spelling
    return;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::Kind::key || !equal_ignoring_case(lines[i].key_path, key)) continue;
    // After the key's last non-blank line, so that blank lines between keys stay between.
    std::size_t last = i;
    for (std::size_t j = i + 1; j < lines.size() && lines[j].kind != Line::Kind::key; ++j) {
      if (!is_blank_line(lines[j])) last = j;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                 string_value_line(name, data));
    return;
  }
  if (lines.empty()) {
    lines.emplace_back();
    lines.back().text = kHeader;
  }
  if (!is_blank_line(lines.back())) lines.push_back(Line{});
  lines.push_back(key_line(key));
  lines.push_back(string_value_line(name, data));
}

// --- Writing -------------------------------------------------------------------------------

bool make_directories(const std::filesystem::path& dir) {
  if (sys::mkdir(dir.c_str(), 0700) == 0) return true;
  if (errno == ENOENT) {
    const std::filesystem::path parent = dir.parent_path();
    if (parent.empty() || parent == dir || !make_directories(parent)) return false;
    if (sys::mkdir(dir.c_str(), 0700) == 0) return true;
  }
  if (errno != EEXIST) return false;
  struct stat info {};
  return sys::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes temporary files that a crashed writer left beside the store. Only called while
// holding the folder's lock, so no live writer's temporary file is among them.
void remove_stale_temps(int dir_fd, const std::string& base) {
  std::vector<std::string> names;
  if (sys::list_directory(dir_fd, names) != 0) return;
  for (const std::string& name : names) {
    if (is_replacement_temporary(name, base)) sys::unlinkat(dir_fd, name.c_str(), 0);
  }
}

// Replaces `path` with `text`, keeping the store's permissions; on failure `path` is
// untouched.
bool replace_file(const std::filesystem::path& path, std::string_view text,
                  std::optional<mode_t> mode) {
  FileReplacement replacement(path.string());
  return replacement.valid() && (!mode || sys::fchmod(replacement.fd(), *mode) == 0) &&
         sys::write_all(replacement.fd(), text.data(), text.size()) == 0 &&
         replacement.commit(FileReplacement::Existing::replace) == 0;
}

std::mutex& store_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Long registry_get_value(const String& key, const String& value_name, RegistryValueKind kind,
                        String& value) {
  if (!key || !value_name || kind != RegistryValueKind::string) return -1;
  const std::optional<std::string> path = store_path();
  if (!path) return -1;
  const std::optional<StoreFile> store = read_store(*path);
  if (!store || !store->mode) return -1;
  const std::vector<Line> lines = parse_store(store->text);
  const std::optional<std::size_t> found = find_value(lines, *key, *value_name);
  if (!found || lines[*found].kind_tag != kStringKind) return -1;
  value = lines[*found].data;
  return 1;
}

Long registry_set_value(const String& key, const String& value_name, RegistryValueKind kind,
                        const String& value) {
  if (!key || !value_name || !value || kind != RegistryValueKind::string) return -1;
  if (key->empty() || key->find_first_of("\r\n") != std::string::npos) return -1;
  const std::optional<std::string> location = store_path();
  if (!location) return -1;
  const std::filesystem::path path = *location;
  const std::string base = path.filename().string();
  if (base.empty()) return -1;
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";

  // One writer at a time: the mutex within this process, the folder's lock between
  // processes. Where the file system refuses the lock, writes still replace the file
  // atomically, but stale temporary files are left alone.
  const std::lock_guard<std::mutex> guard(store_mutex());
  if (!make_directories(dir)) return -1;
  const FileDescriptor dir_fd = sys::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!dir_fd.valid()) return -1;
  if (sys::flock(dir_fd.get(), LOCK_EX) == 0) remove_stale_temps(dir_fd.get(), base);

  const std::optional<StoreFile> store = read_store(path);
  if (!store) return -1;
  std::vector<Line> lines = parse_store(store->text);
  put_string_value(lines, *key, *value_name, *value);
  if (!replace_file(path, render_store(lines), store->mode)) return -1;
  // The rename is durable only once the folder is synced.
  if (sys::fsync(dir_fd.get()) != 0) return -1;
  return 1;
}

}  // namespace runvex
