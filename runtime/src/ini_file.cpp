// Reading values from Windows profile (.ini) files.
#include "runvex/ini_file.h"

#include "ascii_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runvex/ascii_case.h"
#include "runvex/file_system.h"
#include "runvex/system_calls.h"

namespace runvex {

namespace {

using ascii::equal_ignoring_case;
using detail::trim_blanks;

// The whole content of a regular file; nullopt when it cannot be opened or read. The
// file is opened non-blocking so that a FIFO named by mistake cannot hang the caller.
std::optional<std::string> read_regular_file(const std::string& path) {
  const sys::FileDescriptor fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (sys::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  if (sys::read_to_end(fd.get(), content) != 0) return std::nullopt;
  return content;
}

// The value of `key` in the first section named `section`, as Windows would return it.
std::optional<std::string> find_value(std::string_view text, std::string_view section,
                                      std::string_view key) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  bool in_section = false;
  bool section_seen = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;  // not a section header
      // Windows searches only the first section of a name; a repeat is never reached.
      if (section_seen) return std::nullopt;
      in_section = equal_ignoring_case(trim_blanks(line.substr(1, close - 1)), section);
      section_seen = in_section;
      continue;
    }
    if (!in_section) continue;

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!equal_ignoring_case(trim_blanks(line.substr(0, equals)), key)) continue;
    std::string_view value = trim_blanks(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

String read_ini_value(const String& file, const String& section, const String& key,
                      const String& default_value) {
  if (!file || !section || !key || !default_value) return std::nullopt;
  const std::optional<std::string> text = read_regular_file(native_path(*file));
  if (!text) return default_value;
  std::optional<std::string> value = find_value(*text, *section, *key);
  if (!value) return default_value;
  return std::move(*value);
}

}  // namespace runvex
