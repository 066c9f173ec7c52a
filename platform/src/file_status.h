// What the platform reads of a file's inode: mode, size and the three Windows times,
// and the FILETIME arithmetic that goes with it.
#pragma once

#include <cstdint>
#include <string>

#include "winapi/kernel32.h"

namespace winapi::detail {

// The extended attribute that keeps a creation time set through SetFileTime, as
// the decimal text of its FILETIME.
inline constexpr char creation_time_attribute[] = "user.runvex.creation_time";

std::uint64_t file_time_value(const s_filetime& time);
s_filetime file_time_of(std::uint64_t value);

// A POSIX time as a FILETIME; a time before 1601 gives 0.
s_filetime file_time_from_posix(std::int64_t seconds, std::int64_t nanoseconds);

struct FileStatus {
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  s_filetime creation_time;
  s_filetime last_access_time;
  s_filetime last_write_time;
};

// The status of the open file `descriptor`, or of `path` (symbolic links followed)
// when `descriptor` is -1. The creation time is the kept one, else the birth time,
// else the change time. Answers 0 or an errno value.
int file_status(int descriptor, const std::string& path, FileStatus& status);

}  // namespace winapi::detail
