// Files on POSIX: open, read, seek and close through handles, copy, delete,
// attributes, folders, the computer's name and the directory search.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "file_status.h"
#include "handles.h"
#include "last_error.h"
#include "runvex/ascii_case.h"
#include "runvex/file_replacement.h"
#include "runvex/file_system.h"
#include "runvex/system_calls.h"
#include "runvex/utf8.h"
#include "winapi/kernel32.h"

namespace winapi {

namespace {

namespace ascii = runvex::ascii;
namespace sys = runvex::sys;
using detail::fail;
using sys::FileDescriptor;

// Windows's read-only attribute, as far as Linux can hold it.
bool is_read_only(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A directory reports only FILE_ATTRIBUTE_DIRECTORY, whatever its write bits; any other entry
// reports exactly one of READONLY or NORMAL.
std::uint32_t attributes_of(mode_t mode) {
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return is_read_only(mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// * matches any run of characters, ? one character as the runtime counts them (also
// in a name that is not well-formed UTF-8), the rest itself without regard to ASCII
// case. One pass with one point to go back to, so no pattern is slow.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  // Trace of "a*c" against "abxc": 'a' matches; '*' records after_star 2 and star_covers_to 1; 'c'
  // fails on 'b' and on 'x', and each time the star takes one more character; 'c' then matches the
  // last character, and the pattern is used up, so the answer is true.
  constexpr std::size_t none = std::string::npos;
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t after_star = none;   // where the pattern resumes after the last *
  std::size_t star_covers_to = 0;  // where the name resumes when the * takes one more
  // The loop is driven by the name: a pattern that runs out first can only go back to its last
  // star, or else fail.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      after_star = ++p;
      star_covers_to = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // A '?' steps over a whole character as character_width measures it, so a multibyte UTF-8
      // letter counts as one.
      n += runvex::utf8::character_width(name, n);
    } else if (p < pattern.size() && ascii::to_lower(pattern[p]) == ascii::to_lower(name[n])) {
      ++p;
      ++n;
    } else if (after_star != none) {
      p = after_star;
      // After a mismatch the last star absorbs one more character and matching resumes just past
      // it; star_covers_to only moves forward, which keeps the pass linear.
      star_covers_to += runvex::utf8::character_width(name, star_covers_to);
      n = star_covers_to;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest of the pattern, so "abc*" matches "abc"; any other
  // leftover pattern means the name ended too soon.
  return p == pattern.size();
}

// As Windows reads it, a pattern ending in ".*" also matches names without a dot.
bool name_matches(const std::string& pattern, const std::string& name) {
  if (wildcard_match(pattern, name)) return true;
  // "readme.*" is retried as "readme" and so matches "readme"; "*.*" is retried as "*" and matches
  // every name.
  return pattern.ends_with(".*") && wildcard_match(pattern.substr(0, pattern.size() - 2), name);
}

// Name order as NTFS lists a folder: by character code, ASCII letters without case,
// names equal but for case in byte order.
bool comes_first(const std::string& a, const std::string& b) {
  // Only ASCII letters are folded; the bytes of any other character stay as they are.
  auto folded = [](const std::string& name) {
    std::string key = name;
    for (char& c : key) c = ascii::to_lower(c);
    return key;
  };
  // std::string compares as unsigned bytes, so UTF-8 sorts by code point.
  const int order = folded(a).compare(folded(b));
  // Names whose folded keys are equal fall back to byte order, so "A" sorts before "a" and
  // std::sort gets a strict total order.
  return order < 0 || (order == 0 && a < b);
}

// Every field is written, the reserved and alternate ones included, so nothing from an earlier
// search survives in a reused struct.
void fill_find_data(const detail::FileStatus& status, const std::string& name,
                    s_win32_find_data& data) {
  data.file_attributes = attributes_of(status.mode);
  data.creation_time = status.creation_time;
  data.last_access_time = status.last_access_time;
  data.last_write_time = status.last_write_time;
  // The 64-bit size is split into halves; for example, 0x140000000 bytes gives high 1 and low
  // 0x40000000.
  data.file_size_high = static_cast<std::uint32_t>(status.size >> 32);
  data.file_size_low = static_cast<std::uint32_t>(status.size);
  data.reserved0 = 0;
  data.reserved1 = 0;
  data.file_name = name;
  data.alternate_file_name.clear();
}

}  // namespace

std::int32_t CreateFileA(const runvex::String& file_name, std::uint32_t desired_access,
                         std::uint32_t /*share_mode*/,
                         const s_security_attributes* /*security_attributes*/,
                         std::uint32_t creation_disposition, std::uint32_t flags_and_attributes,
                         std::int32_t /*template_file*/) {
  // A null name is a bad parameter, while an empty one is a path that cannot be found.
  if (!file_name) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (file_name->empty()) {
    fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // GENERIC_ALL grants both read and write access.
  const bool can_read = (desired_access & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool can_write = (desired_access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // Asking for neither read nor write still opens read-only; O_CLOEXEC keeps the descriptor out of
  // child processes.
  int flags = O_CLOEXEC | (can_write ? (can_read ? O_RDWR : O_WRONLY) : O_RDONLY);
  bool truncates = false;
  switch (creation_disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      truncates = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      // Truncating needs write access, so this case is refused before the file is looked at.
      if (!can_write) {
        fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      truncates = true;
      break;
    default:
      fail(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }

  const std::string path = runvex::native_path(*file_name);
  struct stat before {};
  // stat follows symbolic links, so the checks below apply to the file a link names; `existed`
  // also decides the ERROR_ALREADY_EXISTS report at the end.
  const bool existed = sys::stat(path.c_str(), &before) == 0;
  // Write access or truncation is refused on a read-only file, but reading one is allowed.
  if (existed &&
      (S_ISDIR(before.st_mode) || ((can_write || truncates) && is_read_only(before.st_mode)))) {
    fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The mode is used only when O_CREAT actually makes the file, and the process umask still
  // narrows it.
  const mode_t mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  // Opened without waiting, so that a named pipe cannot hang the call; reads wait again.
  FileDescriptor fd = sys::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (!fd.valid()) {
    fail(detail::error_for_path(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  // Blocking mode is restored once the open has returned, so later reads wait for data.
  sys::fcntl(fd.get(), F_SETFL, sys::fcntl(fd.get(), F_GETFL, 0) & ~O_NONBLOCK);
  struct stat opened {};
  // Checked again on the descriptor itself, because the path may have changed between the stat and
  // the open.
  if (sys::fstat(fd.get(), &opened) != 0 || S_ISDIR(opened.st_mode)) {
    fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The handle table takes the released descriptor; CloseHandle is what closes it.
  const std::int32_t handle = detail::add_file_handle({fd.release(), can_read, can_write});
  const bool reports_existing =
      creation_disposition == CREATE_ALWAYS || creation_disposition == OPEN_ALWAYS;
  // The code is set even on success, so an OPEN_ALWAYS or CREATE_ALWAYS caller learns from
  // GetLastError whether the file was already there.
  detail::set_last_error(existed && reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

bool ReadFile(std::int32_t file, runvex::Blob& buffer, std::uint32_t bytes_to_read,
              runvex::Long& bytes_read, std::uint32_t overlapped) {
  // Zeroed first, so every failure reports 0 bytes read.
  bytes_read = 0;
  const std::optional<detail::OpenFile> open = detail::find_file_handle(file);
  if (!open) return fail(ERROR_INVALID_HANDLE);
  // The count comes back in a long.
  if (overlapped != 0 || bytes_to_read > static_cast<std::uint32_t>(INT32_MAX)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (!open->can_read) return fail(ERROR_ACCESS_DENIED);
  // A null buffer becomes empty and is grown to bytes_to_read; a longer buffer keeps its length
  // and its bytes past the read.
  if (!buffer) buffer.emplace();
  if (buffer->size() < bytes_to_read) buffer->resize(bytes_to_read);
  const ssize_t got = sys::read_full(open->descriptor, buffer->data(), bytes_to_read);
  if (got < 0) return fail(detail::error_from_errno(errno));
  // bytes_to_read was capped at INT32_MAX, so the count fits in the long.
  bytes_read = static_cast<std::int32_t>(got);
  return true;
}

std::uint32_t SetFilePointer(std::int32_t file, std::int32_t distance_to_move,
                             std::int32_t* distance_to_move_high, std::uint32_t move_method) {
  const std::optional<detail::OpenFile> open = detail::find_file_handle(file);
  if (!open) {
    fail(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the two halves form a signed 64-bit distance; for example, high 0xFFFFFFFF
  // and low 0xFFFFFFF6 give -10.
  std::int64_t distance = distance_to_move;
  if (distance_to_move_high != nullptr) {
    distance = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_to_move_high)) << 32) |
        static_cast<std::uint32_t>(distance_to_move));
  }
  // FILE_END takes the base from fstat's size instead of seeking, so the position does not move
  // before every check has passed.
  std::int64_t base = 0;
  if (move_method == FILE_CURRENT) {
    base = sys::lseek(open->descriptor, 0, SEEK_CUR);
  } else if (move_method == FILE_END) {
    struct stat info {};
    base = sys::fstat(open->descriptor, &info) == 0 ? info.st_size : -1;
  } else if (move_method != FILE_BEGIN) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A base of -1 comes from a failed lseek or fstat, whose errno is still current.
  if (base < 0) {
    fail(detail::error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t position = 0;
  // A sum that overflows is reported as a bad parameter, not as a negative seek.
  if (__builtin_add_overflow(base, distance, &position)) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (position < 0) {
    fail(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // For example, base 0xFFFFFFF0 plus 0x10 reaches 0xFFFFFFFF and is refused when the caller gave
  // no high part.
  if (distance_to_move_high == nullptr && position >= INT64_C(0xFFFFFFFF)) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The file position changes only here, so every earlier failure leaves it where it was.
  if (sys::lseek(open->descriptor, position, SEEK_SET) < 0) {
    fail(detail::error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_to_move_high != nullptr) {
    *distance_to_move_high = static_cast<std::int32_t>(static_cast<std::uint64_t>(position) >> 32);
  }
  // A position whose low half is all ones is no failure: the cleared code says so.
  detail::set_last_error(ERROR_SUCCESS);
  return static_cast<std::uint32_t>(position);
}

bool CloseHandle(std::int32_t handle) {
  // The handle number is removed before the close, so after a failed close the handle is still
  // gone and a second call gives ERROR_INVALID_HANDLE.
  const std::optional<detail::OpenFile> open = detail::remove_file_handle(handle);
  if (!open) return fail(ERROR_INVALID_HANDLE);
  if (sys::close(open->descriptor) != 0) return fail(detail::error_from_errno(errno));
  return true;
}

bool CopyFileA(const runvex::String& existing_file_name, const runvex::String& new_file_name,
               bool fail_if_exists) {
  if (!existing_file_name || !new_file_name) return fail(ERROR_INVALID_PARAMETER);
  if (existing_file_name->empty() || new_file_name->empty()) return fail(ERROR_PATH_NOT_FOUND);
  const std::string source_path = runvex::native_path(*existing_file_name);
  const std::string target_path = runvex::native_path(*new_file_name);

  // Opened without waiting, so that a named pipe cannot hang the copy; it is refused below.
  const FileDescriptor source = sys::open(source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (!source.valid()) return fail(detail::error_for_path(errno, source_path));
  struct stat source_info {};
  if (sys::fstat(source.get(), &source_info) != 0) return fail(detail::error_from_errno(errno));
  // Only a regular source is copied; a FIFO, a device or a directory gives ERROR_ACCESS_DENIED.
  if (!S_ISREG(source_info.st_mode)) return fail(ERROR_ACCESS_DENIED);

  struct stat target_info {};
  // lstat looks at the target entry itself, so a symbolic link there is neither followed nor
  // refused; a missing target (ENOENT) is the ordinary case.
  if (sys::lstat(target_path.c_str(), &target_info) == 0) {
    if (fail_if_exists) return fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(target_info.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(target_info.st_mode)) {
      if (is_read_only(target_info.st_mode)) return fail(ERROR_ACCESS_DENIED);
      // The same device and inode means the target is the source under another name or a hard
      // link; replacing it would destroy the data being read.
      if (target_info.st_dev == source_info.st_dev && target_info.st_ino == source_info.st_ino) {
        return fail(ERROR_SHARING_VIOLATION);
      }
    }
  } else if (errno != ENOENT) {
    return fail(detail::error_for_path(errno, target_path));
  }

  // The copy is built in a new file in the target's folder, and nothing appears at target_path
  // until commit.
  runvex::FileReplacement copy(target_path);
  if (!copy.valid()) return fail(detail::error_for_path(errno, target_path));
  // An unfinished copy goes away with `copy`, the error kept.
  auto abandon = [](int error) { return fail(detail::error_from_errno(error)); };

  // The data moves in 64 KiB blocks.
  std::vector<std::uint8_t> block(1 << 16);
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t got = sys::read_full(source.get(), block.data(), block.size());
    if (got < 0) return abandon(errno);
    if (got == 0) break;
    if (sys::write_all(copy.fd(), block.data(), static_cast<std::size_t>(got)) != 0) {
      return abandon(errno);
    }
    copied += static_cast<std::uint64_t>(got);
  }
  // A source that ends before its size was read was not read whole.
  if (copied < static_cast<std::uint64_t>(source_info.st_size)) return abandon(EIO);

  // The access time is set to now and the last-write time is taken from the source.
  const struct timespec times[2] = {{0, UTIME_NOW}, source_info.st_mtim};
  // Only the 0777 permission bits are copied; setuid, setgid and sticky bits are not.
  if (sys::fchmod(copy.fd(), source_info.st_mode & 0777) != 0) return abandon(errno);
  if (sys::futimens(copy.fd(), times) != 0) return abandon(errno);
  using Existing = runvex::FileReplacement::Existing;
  // Under fail_if_exists the commit keeps any target that appeared after the lstat check, and its
  // EEXIST is reported as ERROR_FILE_EXISTS.
  if (copy.commit(fail_if_exists ? Existing::keep : Existing::replace) != 0) {
    const int error = errno;
    return fail(error == EEXIST ? ERROR_FILE_EXISTS : detail::error_for_path(error, target_path));
  }
  return true;
}

bool DeleteFileA(const runvex::String& file_name) {
  if (!file_name) return fail(ERROR_INVALID_PARAMETER);
  if (file_name->empty()) return fail(ERROR_PATH_NOT_FOUND);
  const std::string path = runvex::native_path(*file_name);
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link is deleted whatever it points to.
  if (sys::lstat(path.c_str(), &info) != 0) return fail(detail::error_for_path(errno, path));
  if (S_ISDIR(info.st_mode)) return fail(ERROR_ACCESS_DENIED);
  // The read-only check applies only to regular files; a link is unlinked whatever the mode of its
  // target.
  if (S_ISREG(info.st_mode) && is_read_only(info.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (sys::unlink(path.c_str()) != 0) return fail(detail::error_for_path(errno, path));
  return true;
}

bool SetFileAttributesA(const runvex::String& file_name, std::uint32_t file_attributes) {
  if (!file_name) return fail(ERROR_INVALID_PARAMETER);
  if (file_name->empty()) return fail(ERROR_PATH_NOT_FOUND);
  const std::string path = runvex::native_path(*file_name);
  struct stat info {};
  if (sys::lstat(path.c_str(), &info) != 0) return fail(detail::error_for_path(errno, path));
  // Windows sets a link's own attributes; a link here has none, and following it
  // would change a file the caller never named.
  if (S_ISLNK(info.st_mode)) return true;
  // On Windows the read-only bit of a folder does not stop writing into it.
  if (S_ISDIR(info.st_mode)) return true;
  // Masking with 07777 carries the setuid, setgid and sticky bits through the chmod unchanged.
  const mode_t permissions = info.st_mode & 07777;
  mode_t wanted = permissions;
  if ((file_attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    wanted &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (is_read_only(permissions)) {
    wanted |= S_IWUSR;
  }
  // chmod is skipped when nothing would change, so such a call succeeds even where chmod would be
  // refused.
  if (wanted != permissions && sys::chmod(path.c_str(), wanted) != 0) {
    return fail(detail::error_for_path(errno, path));
  }
  return true;
}

bool CreateDirectoryA(const runvex::String& path_name,
                      const s_security_attributes* /*security_attributes*/) {
  if (!path_name) return fail(ERROR_INVALID_PARAMETER);
  if (path_name->empty()) return fail(ERROR_PATH_NOT_FOUND);
  const std::string path = runvex::native_path(*path_name);
  // The 0777 mode is narrowed by the umask; ENOENT means a missing parent folder.
  if (sys::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : detail::error_for_path(errno, path));
  }
  return true;
}

std::uint32_t GetCurrentDirectoryA(std::uint32_t buffer_length, runvex::String& buffer) {
  std::string current;
  if (sys::current_directory(current) != 0) {
    fail(detail::error_from_errno(errno));
    return 0;
  }
  const std::size_t length = current.size();
  // For example, "/home/u" (7 bytes) with buffer_length 7 returns 8 and leaves the buffer alone;
  // with 8 it writes the path and returns 7.
  if (buffer_length < length + 1) return static_cast<std::uint32_t>(length + 1);
  buffer = std::move(current);
  return static_cast<std::uint32_t>(length);
}

bool GetComputerNameA(runvex::String& buffer, runvex::ULong& size) {
  // A null size is refused before the host name is read.
  if (!size) return fail(ERROR_INVALID_PARAMETER);
  std::string name;
  if (sys::host_name(name) != 0) return fail(detail::error_from_errno(errno));
  const std::size_t length = name.size();
  // The capacity must also hold the zero byte: a 5-byte name needs a size of at least 6.
  if (*size < length + 1) {
    size = static_cast<std::uint32_t>(length + 1);
    return fail(ERROR_BUFFER_OVERFLOW);
  }
  buffer = std::move(name);
  size = static_cast<std::uint32_t>(length);
  return true;
}

std::uint32_t FindFirstFileA(const runvex::String& file_name, s_win32_find_data& find_data) {
  auto failed = [](std::uint32_t code) {
    fail(code);
    return INVALID_FIND_HANDLE;
  };
  if (!file_name) return failed(ERROR_INVALID_PARAMETER);
  const std::string path = runvex::native_path(*file_name);
  // The path is split at its last slash: "a.txt" searches ".", and "/x" searches "/"; "dir/"
  // leaves an empty pattern, which gives ERROR_FILE_NOT_FOUND.
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) return failed(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);

  detail::FileStatus status;
  std::string found;
  // Without wildcards the exact path is looked up, and the name reported is the pattern as the
  // caller wrote it.
  if (pattern.find_first_of("*?") == std::string::npos) {
    if (const int error = detail::file_status(-1, path, status); error != 0) {
      return failed(detail::error_for_path(error, path));
    }
    found = pattern;
  } else {
    const FileDescriptor directory = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    if (!directory.valid() || sys::list_directory(directory.get(), names) != 0) {
      // errno here comes from the open or from the listing, whichever failed.
      return failed(errno == ENOENT ? ERROR_PATH_NOT_FOUND : detail::error_from_errno(errno));
    }
    std::vector<std::string> matches;
    for (std::string& name : names) {
      if (name_matches(pattern, name)) matches.push_back(std::move(name));
    }
    // Sorting makes the first match the first in NTFS name order, not the order in which the
    // folder was listed.
    std::sort(matches.begin(), matches.end(), comes_first);
    // An entry that vanished since the listing is passed over.
    for (const std::string& name : matches) {
      // The root folder is joined without a doubled slash.
      const std::string entry_path = folder == "/" ? "/" + name : folder + "/" + name;
      if (detail::file_status(-1, entry_path, status) == 0) {
        found = name;
        break;
      }
    }
    // Reached when no name matched or every match vanished before it could be read.
    if (found.empty()) return failed(ERROR_FILE_NOT_FOUND);
  }
  fill_find_data(status, found, find_data);
  // The handle is given nothing of the search: all that the caller gets is already in find_data.
  return static_cast<std::uint32_t>(detail::add_search_handle());
}

bool FindClose(std::uint32_t find_file) {
  // Values above INT32_MAX, INVALID_FIND_HANDLE among them, cannot be table handles and are
  // refused before the cast.
  if (find_file > static_cast<std::uint32_t>(INT32_MAX) ||
      !detail::remove_search_handle(static_cast<std::int32_t>(find_file))) {
    return fail(ERROR_INVALID_HANDLE);
  }
  return true;
}

// The code is the calling thread's, as left by fail or set_last_error.
std::uint32_t GetLastError() { return detail::last_error(); }

}  // namespace winapi
