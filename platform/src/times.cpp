// File times: FILETIME and SYSTEMTIME arithmetic, UTC and local time, and the times of
// open files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "file_status.h"
#include "handles.h"
#include "last_error.h"
#include "runvex/calendar.h"
#include "runvex/system_calls.h"
#include "winapi/kernel32.h"

namespace winapi {

namespace sys = runvex::sys;

namespace {

constexpr std::int64_t ticks_per_second = 10'000'000;
constexpr std::int64_t ticks_per_millisecond = 10'000;
constexpr std::int64_t seconds_per_day = 86'400;
// FILETIME counts from 1601-01-01 UTC, POSIX time from 1970-01-01.
constexpr std::chrono::sys_days file_time_epoch =
    std::chrono::year{1601} / std::chrono::January / 1;
constexpr std::int64_t seconds_1601_to_1970 =
    std::chrono::seconds{std::chrono::sys_days{} - file_time_epoch}.count();
// FILETIMEs must stay below 2^63, as on Windows.
constexpr std::uint64_t largest_file_time = std::numeric_limits<std::int64_t>::max();

// The UTC offset in seconds that the TZ database gives at a POSIX instant.
bool utc_offset_at(std::int64_t seconds, std::int64_t& offset) {
  const auto instant = static_cast<time_t>(seconds);
  struct tm broken_down {};
  if (::localtime_r(&instant, &broken_down) == nullptr) return false;
  offset = broken_down.tm_gmtoff;
  return true;
}

// The offset that turns a local wall time (seconds since 1970 as if it were UTC) into
// UTC. Of two instants with that wall time the earlier wins; in a gap the offset of
// the day before applies.
bool utc_offset_for_wall_time(std::int64_t wall, std::int64_t& offset) {
  std::int64_t candidates[3];
  if (!utc_offset_at(wall - seconds_per_day, candidates[0]) ||
      !utc_offset_at(wall, candidates[1]) ||
      !utc_offset_at(wall + seconds_per_day, candidates[2])) {
    return false;
  }
  bool found = false;
  std::int64_t earliest = 0;
  for (std::int64_t candidate : candidates) {
    std::int64_t actual = 0;
    if (!utc_offset_at(wall - candidate, actual)) return false;
    if (actual != candidate) continue;
    if (!found || wall - candidate < earliest) {
      earliest = wall - candidate;
      offset = candidate;
      found = true;
    }
  }
  if (!found) offset = candidates[0];
  return true;
}

// A FILETIME as POSIX seconds and nanoseconds.
struct timespec posix_time_of(std::uint64_t value) {
  struct timespec time {};
  time.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(value / ticks_per_second) -
                                    seconds_1601_to_1970);
  time.tv_nsec = static_cast<long>(value % ticks_per_second) * 100;
  return time;
}

// The creation time kept in the file's attribute, as its text, or nothing when none
// is kept. Answers 0 or an errno value.
int read_kept_creation_time(int descriptor, std::optional<std::string>& text) {
  text.reset();
  const ssize_t size = sys::fgetxattr(descriptor, detail::creation_time_attribute, nullptr, 0);
  // No attribute, or a file system without them: nothing is kept.
  if (size < 0) return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
  std::string value(static_cast<std::size_t>(size), '\0');
  const ssize_t length =
      sys::fgetxattr(descriptor, detail::creation_time_attribute, value.data(), value.size());
  if (length < 0) return errno;
  value.resize(static_cast<std::size_t>(length));
  text = std::move(value);
  return 0;
}

// Puts the kept creation time back as it was; nothing more can be done if that fails.
void put_back_kept_creation_time(int descriptor, const std::optional<std::string>& text) {
  if (text) {
    sys::fsetxattr(descriptor, detail::creation_time_attribute, text->data(), text->size(), 0);
  } else {
    sys::fremovexattr(descriptor, detail::creation_time_attribute);
  }
}

// Whether a file system kept a time: exactly, or rounded down to its precision (a
// second on ext4 with small inodes, two on FAT), as Windows takes FAT's rounding.
bool kept_as_asked(const s_filetime& stored, const s_filetime& asked) {
  const std::uint64_t stored_value = detail::file_time_value(stored);
  const std::uint64_t asked_value = detail::file_time_value(asked);
  return stored_value <= asked_value && asked_value - stored_value < 2 * ticks_per_second;
}

// An exclusive advisory lock on an open file for the life of a scope. flock takes any
// open descriptor, whatever its access, and frees the lock when its holder dies.
class ScopedFileLock {
 public:
  explicit ScopedFileLock(int descriptor)
      : descriptor_(sys::flock(descriptor, LOCK_EX) == 0 ? descriptor : -1) {}
  ~ScopedFileLock() {
    if (descriptor_ >= 0) sys::flock(descriptor_, LOCK_UN);
  }
  ScopedFileLock(const ScopedFileLock&) = delete;
  ScopedFileLock& operator=(const ScopedFileLock&) = delete;

  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
};

}  // namespace

namespace detail {

std::uint64_t file_time_value(const s_filetime& time) {
  return (static_cast<std::uint64_t>(time.high_date_time) << 32) | time.low_date_time;
}

s_filetime file_time_of(std::uint64_t value) {
  return {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
}

s_filetime file_time_from_posix(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < -seconds_1601_to_1970) return {};
  const auto since_1601 = static_cast<std::uint64_t>(seconds + seconds_1601_to_1970);
  return file_time_of(since_1601 * ticks_per_second +
                      static_cast<std::uint64_t>(nanoseconds / 100));
}

int file_status(int descriptor, const std::string& path, FileStatus& status) {
  struct statx info {};
  const bool by_descriptor = descriptor >= 0;
  if (sys::statx(by_descriptor ? descriptor : AT_FDCWD, by_descriptor ? "" : path.c_str(),
                 by_descriptor ? AT_EMPTY_PATH : 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return errno;
  }
  status.mode = info.stx_mode;
  status.size = info.stx_size;
  status.last_access_time = file_time_from_posix(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
  status.last_write_time = file_time_from_posix(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);

  char text[32];
  const ssize_t length =
      by_descriptor ? sys::fgetxattr(descriptor, creation_time_attribute, text, sizeof text)
                    : sys::getxattr(path.c_str(), creation_time_attribute, text, sizeof text);
  std::uint64_t kept = 0;
  if (length > 0) {
    const auto [end, error] = std::from_chars(text, text + length, kept);
    if (error == std::errc() && end == text + length && kept <= largest_file_time) {
      status.creation_time = file_time_of(kept);
      return 0;
    }
  }
  const struct statx_timestamp& creation =
      (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
  status.creation_time = file_time_from_posix(creation.tv_sec, creation.tv_nsec);
  return 0;
}

}  // namespace detail

bool FileTimeToSystemTime(const s_filetime& file_time, s_systemtime& system_time) {
  const std::uint64_t value = detail::file_time_value(file_time);
  if (value > largest_file_time) return detail::fail(ERROR_INVALID_PARAMETER);
  const std::uint64_t milliseconds = value / ticks_per_millisecond;
  const std::uint64_t seconds = milliseconds / 1000;
  const std::uint64_t second_of_day = seconds % seconds_per_day;
  const std::chrono::sys_days day =
      file_time_epoch + std::chrono::days{static_cast<std::int64_t>(seconds / seconds_per_day)};
  const std::chrono::year_month_day date{day};
  system_time.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  system_time.month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
  system_time.day_of_week = static_cast<std::uint16_t>(std::chrono::weekday{day}.c_encoding());
  system_time.day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
  system_time.hour = static_cast<std::uint16_t>(second_of_day / 3600);
  system_time.minute = static_cast<std::uint16_t>(second_of_day / 60 % 60);
  system_time.second = static_cast<std::uint16_t>(second_of_day % 60);
  system_time.milliseconds = static_cast<std::uint16_t>(milliseconds % 1000);
  return true;
}

bool SystemTimeToFileTime(const s_systemtime& system_time, s_filetime& file_time) {
  const s_systemtime& t = system_time;
  const std::optional<std::chrono::year_month_day> date =
      runvex::calendar_date(t.year, t.month, t.day);
  if (t.year < 1601 || t.year > 30827 || !date || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.milliseconds > 999) {
    return detail::fail(ERROR_INVALID_PARAMETER);
  }
  const std::int64_t days = (std::chrono::sys_days{*date} - file_time_epoch).count();
  const std::int64_t seconds = days * seconds_per_day + t.hour * 3600 + t.minute * 60 + t.second;
  const auto milliseconds = static_cast<std::uint64_t>(seconds * 1000 + t.milliseconds);
  file_time = detail::file_time_of(milliseconds * ticks_per_millisecond);
  return true;
}

bool FileTimeToLocalFileTime(const s_filetime& file_time, s_filetime& local_file_time) {
  const std::uint64_t value = detail::file_time_value(file_time);
  if (value > largest_file_time) return detail::fail(ERROR_INVALID_PARAMETER);
  ::tzset();
  std::int64_t offset = 0;
  const std::int64_t seconds =
      static_cast<std::int64_t>(value / ticks_per_second) - seconds_1601_to_1970;
  if (!utc_offset_at(seconds, offset)) return detail::fail(ERROR_INVALID_PARAMETER);
  std::int64_t local = 0;
  if (__builtin_add_overflow(static_cast<std::int64_t>(value), offset * ticks_per_second, &local) ||
      local < 0) {
    return detail::fail(ERROR_INVALID_PARAMETER);
  }
  local_file_time = detail::file_time_of(static_cast<std::uint64_t>(local));
  return true;
}

bool LocalFileTimeToFileTime(const s_filetime& local_file_time, s_filetime& file_time) {
  const std::uint64_t value = detail::file_time_value(local_file_time);
  if (value > largest_file_time) return detail::fail(ERROR_INVALID_PARAMETER);
  ::tzset();
  std::int64_t offset = 0;
  const std::int64_t wall =
      static_cast<std::int64_t>(value / ticks_per_second) - seconds_1601_to_1970;
  if (!utc_offset_for_wall_time(wall, offset)) return detail::fail(ERROR_INVALID_PARAMETER);
  std::int64_t utc = 0;
  if (__builtin_sub_overflow(static_cast<std::int64_t>(value), offset * ticks_per_second, &utc) ||
      utc < 0) {
    return detail::fail(ERROR_INVALID_PARAMETER);
  }
  file_time = detail::file_time_of(static_cast<std::uint64_t>(utc));
  return true;
}

bool SetFileTime(std::int32_t file, const s_filetime* creation_time,
                 const s_filetime* last_access_time, const s_filetime* last_write_time) {
  const std::optional<detail::OpenFile> open = detail::find_file_handle(file);
  if (!open) return detail::fail(ERROR_INVALID_HANDLE);
  if (!open->can_write) return detail::fail(ERROR_ACCESS_DENIED);
  const int descriptor = open->descriptor;
  // A missing or zero time leaves that time as it is.
  auto given = [](const s_filetime* time) {
    return time != nullptr && detail::file_time_value(*time) != 0;
  };
  for (const s_filetime* time : {creation_time, last_access_time, last_write_time}) {
    if (given(time) && detail::file_time_value(*time) > largest_file_time) {
      return detail::fail(ERROR_INVALID_PARAMETER);
    }
  }

  // Setters of one file take turns from reading the old times to the last undo, so
  // that an undo puts back only what its own call read, never over another's times.
  const ScopedFileLock lock(descriptor);
  if (!lock.held()) return detail::fail(ERROR_LOCK_VIOLATION);

  // What the file holds now, to put back when the new times do not stand.
  struct stat before {};
  if (sys::fstat(descriptor, &before) != 0) return detail::fail(detail::error_from_errno(errno));
  std::optional<std::string> creation_before;
  if (given(creation_time)) {
    if (const int error = read_kept_creation_time(descriptor, creation_before); error != 0) {
      return detail::fail(detail::error_from_errno(error));
    }
    // First, so that a file system that cannot keep it refuses the call before any
    // other time has changed.
    const std::string text = std::to_string(detail::file_time_value(*creation_time));
    if (sys::fsetxattr(descriptor, detail::creation_time_attribute, text.data(), text.size(), 0) !=
        0) {
      return detail::fail(detail::error_from_errno(errno));
    }
  }

  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  struct timespec old_times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (given(last_access_time)) {
    times[0] = posix_time_of(detail::file_time_value(*last_access_time));
    old_times[0] = before.st_atim;
  }
  if (given(last_write_time)) {
    times[1] = posix_time_of(detail::file_time_value(*last_write_time));
    old_times[1] = before.st_mtim;
  }
  auto undo = [&](bool times_changed) {
    if (times_changed) sys::futimens(descriptor, old_times);
    if (given(creation_time)) put_back_kept_creation_time(descriptor, creation_before);
  };
  if (sys::futimens(descriptor, times) != 0) {
    const int error = errno;
    undo(false);
    return detail::fail(detail::error_from_errno(error));
  }

  // A file system stores what it can of a time outside its range and says nothing,
  // so the times are read back.
  detail::FileStatus stored;
  if (const int error = detail::file_status(descriptor, std::string(), stored); error != 0) {
    undo(true);
    return detail::fail(detail::error_from_errno(error));
  }
  auto stands = [&](const s_filetime* asked, const s_filetime& now) {
    return !given(asked) || kept_as_asked(now, *asked);
  };
  const bool kept = stands(creation_time, stored.creation_time) &&
                    stands(last_access_time, stored.last_access_time) &&
                    stands(last_write_time, stored.last_write_time);
  if (!kept) {
    undo(true);
    return detail::fail(ERROR_INVALID_PARAMETER);
  }
  return true;
}

bool GetFileTime(std::int32_t file, s_filetime* creation_time, s_filetime* last_access_time,
                 s_filetime* last_write_time) {
  const std::optional<detail::OpenFile> open = detail::find_file_handle(file);
  if (!open) return detail::fail(ERROR_INVALID_HANDLE);
  detail::FileStatus status;
  if (const int error = detail::file_status(open->descriptor, std::string(), status); error != 0) {
    return detail::fail(detail::error_from_errno(error));
  }
  if (creation_time != nullptr) *creation_time = status.creation_time;
  if (last_access_time != nullptr) *last_access_time = status.last_access_time;
  if (last_write_time != nullptr) *last_write_time = status.last_write_time;
  return true;
}

}  // namespace winapi
