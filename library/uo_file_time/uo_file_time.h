// uo_file_time: a file's creation, last-access and last-write times read and set as
// local date-times.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "runvex/object.h"
#include "runvex/types.h"
#include "winapi/kernel32.h"

namespace morvane {

// Times are exchanged with the system as UTC file times and converted to and from
// local time by the system's rules for that instant. Both functions answer false for
// every failure and say nothing more.
class uo_file_time : public runvex::Object {
 public:
  // The system's records, as the class hands them over by reference.
  using s_systemtime = winapi::s_systemtime;
  using s_filetime = winapi::s_filetime;
  using s_win32_find_data = winapi::s_win32_find_data;
  using s_security_attributes = winapi::s_security_attributes;

  // The system functions the class declares, in the shapes in which it calls them.
  // A program gets the system's own (`system()`); tests put others in their place.
  struct ExternalFunctions {
    std::function<bool(const s_filetime& file_time, s_systemtime& system_time)>
        FileTimeToSystemTime;
    std::function<bool(const s_systemtime& system_time, s_filetime& file_time)>
        SystemTimeToFileTime;
    // Declared with the class; its own functions never call it.
    std::function<bool(std::int32_t file, s_filetime* creation, s_filetime* last_access,
                       s_filetime* last_write)>
        GetFileTime;
    std::function<bool(std::int32_t file, const s_filetime* creation, const s_filetime* last_access,
                       const s_filetime* last_write)>
        SetFileTime;
    // Declared with the class; never called.
    std::function<std::uint32_t()> GetLastError;
    std::function<std::int32_t(
        const runvex::String& path, std::uint32_t access, std::uint32_t share_mode,
        const s_security_attributes* security_attributes, std::uint32_t creation_disposition,
        std::uint32_t flags_and_attributes, std::int32_t template_file)>
        CreateFileA;
    std::function<bool(const s_filetime& file_time, s_filetime& local_file_time)>
        FileTimeToLocalFileTime;
    std::function<bool(const s_filetime& local_file_time, s_filetime& file_time)>
        LocalFileTimeToFileTime;
    std::function<bool(std::int32_t handle)> CloseHandle;
    std::function<std::uint32_t(const runvex::String& path, s_win32_find_data& find_data)>
        FindFirstFileA;
    // Ends the directory search once its first entry has been read.
    std::function<bool(std::uint32_t search)> FindClose;

    static ExternalFunctions system();
  };

  uo_file_time() : uo_file_time(ExternalFunctions::system()) {}
  explicit uo_file_time(ExternalFunctions externals) : externals_(std::move(externals)) {}

  std::string_view class_name() const override { return "uo_file_time"; }

  // The times of the first entry the directory search finds for `path` (the last
  // component may hold the wildcards * and ?), as local date-times to the millisecond.
  // True when all three were set; false leaves the three arguments as they were.
  runvex::Boolean of_get_file_time(runvex::String path, runvex::NullableDateTime& creation,
                                   runvex::NullableDateTime& last_access,
                                   runvex::NullableDateTime& last_write);

  // Sets all three times of the file from local date-times, each to the whole second
  // (fractions are dropped). All three are converted before the file is opened, so a
  // value that cannot be converted leaves the file untouched. The answer is that of
  // the system's setting of the times: false, with the file left as it was, when the
  // file system cannot keep them (a time outside its range, or no extended attributes
  // for the creation time).
  runvex::Boolean of_set_file_time(runvex::String path, runvex::NullableDateTime creation,
                                   runvex::NullableDateTime last_access,
                                   runvex::NullableDateTime last_write);

 private:
  ExternalFunctions externals_;
};

}  // namespace morvane
