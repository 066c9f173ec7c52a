// Windows paths to POSIX paths, and the script's file_exists.
#include "runvex/file_system.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "runvex/ascii_case.h"
#include "runvex/system_calls.h"

namespace runvex {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Drive D reads RUNVEX_DRIVE_D. If the variable is unset or empty, the drive maps to "/".
std::string drive_directory(char letter) {
  const std::string variable = std::string("RUNVEX_DRIVE_") + ascii::to_upper(letter);
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') return value;
  return "/";
}

// The components of a drive path with "." dropped and ".." taken back, never above
// the drive's directory.
std::vector<std::string_view> resolve_components(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  // The `<=` also visits the empty piece after a trailing separator. Empty pieces from doubled
  // separators are skipped, and when `end` reaches the size, `begin` passes it and the loop ends.
  while (begin <= rest.size()) {
    std::size_t end = begin;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view part = rest.substr(begin, end - begin);
    if (part == "..") {
      // A ".." at the top is dropped, so it cannot climb out of the drive's directory.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  return parts;
}

}  // namespace

// For RUNVEX_DRIVE_C="/mnt/c/", the path "C:\a\..\b\" becomes "/mnt/c", then "/mnt/c/b", then
// "/mnt/c/b/". With "/" the size check keeps the root, and the `back()` test avoids a double
// slash.
std::string native_path(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    const std::string_view rest = path.substr(2);
    std::string result = drive_directory(path[0]);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    const std::vector<std::string_view> parts = resolve_components(rest);
    for (std::string_view part : parts) {
      if (result.back() != '/') result += '/';
      result += part;
    }
    // "C:\dir\" still names a directory only, as it does on Windows.
    if (!parts.empty() && is_separator(rest.back())) result += '/';
    return result;
  }
  // Without a drive letter only the backslashes change; relative parts and ".." stay as they are.
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// A null path gives null, and an empty path or a failed stat gives false. Only regular files
// count, so a directory gives false.
Boolean file_exists(const String& path) {
  if (!path) return std::nullopt;
  if (path->empty()) return false;
  struct stat info {};
  if (sys::stat(native_path(*path).c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

}  // namespace runvex
