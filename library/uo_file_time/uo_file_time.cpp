// uo_file_time: file times between the system's UTC file times and local date-times.
#include "uo_file_time/uo_file_time.h"

#include <array>
#include <string>

#include "common/releases_at_exit.h"
#include "runvex/arithmetic.h"
#include "runvex/date_time.h"
#include "runvex/text.h"

namespace morvane {

namespace {

using runvex::NullableDateTime;
using runvex::String;
using runvex::ULong;

// Others may still read and write the file while its times are set.
constexpr std::uint32_t kShareReadWrite = winapi::FILE_SHARE_READ | winapi::FILE_SHARE_WRITE;

std::string decimal(std::uint16_t number) {
  // A failed conversion gives empty text, which makes the date or time built from it invalid.
  return runvex::to_string(runvex::UInt(number)).value_or("");
}

// A system time's fields as the script stores an `integer` into a `uint`: wrapped,
// and null as 0.
std::uint16_t field(runvex::Integer value) { return static_cast<std::uint16_t>(value.value_or(0)); }

// The file whose times are being set, closed when the setter ends by whatever path.
class OpenFile {
 public:
  // The handle must already be open. Only the setter creates this guard, after a successful
  // CreateFileA.
  OpenFile(const uo_file_time::ExternalFunctions& externals, std::int32_t file)
      : externals_(externals), file_(file) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // noexcept(false) lets a failure raised while closing reach the setter's caller; the close also
  // runs while a failure from SetFileTime is unwinding.
  ~OpenFile() noexcept(false) {
    releases_.run({[this] { externals_.CloseHandle(file_); }});
  }

 private:
  // A reference to the object's own table, which outlives the setter.
  const uo_file_time::ExternalFunctions& externals_;
  const std::int32_t file_;
  const ReleasesAtExit releases_;
};

}  // namespace

// Fills every slot with the system's function, including GetFileTime and GetLastError, which
// neither method here calls.
uo_file_time::ExternalFunctions uo_file_time::ExternalFunctions::system() {
  ExternalFunctions x;
  x.FileTimeToSystemTime = winapi::FileTimeToSystemTime;
  x.SystemTimeToFileTime = winapi::SystemTimeToFileTime;
  x.GetFileTime = winapi::GetFileTime;
  x.SetFileTime = winapi::SetFileTime;
  x.GetLastError = winapi::GetLastError;
  x.CreateFileA = winapi::CreateFileA;
  x.FileTimeToLocalFileTime = winapi::FileTimeToLocalFileTime;
  x.LocalFileTimeToFileTime = winapi::LocalFileTimeToFileTime;
  x.CloseHandle = winapi::CloseHandle;
  x.FindFirstFileA = winapi::FindFirstFileA;
  x.FindClose = winapi::FindClose;
  return x;
}

runvex::Boolean uo_file_time::of_get_file_time(String path, NullableDateTime& creation,
                                               NullableDateTime& last_access,
                                               NullableDateTime& last_write) {
  const ExternalFunctions& x = externals_;
  s_win32_find_data find_data;
  std::array<s_filetime, 3> local_file_time;
  std::array<s_systemtime, 3> system_time;

  // A search rather than an open, so a path with wildcards gives the times of its first match.
  const std::uint32_t search = x.FindFirstFileA(path, find_data);
  if (search == winapi::INVALID_FIND_HANDLE) return false;
  // The find data is all the search was needed for.
  x.FindClose(search);

  const std::array<const s_filetime*, 3> file_time = {
      &find_data.creation_time, &find_data.last_access_time, &find_data.last_write_time};
  // Every conversion first, so that a failure leaves the arguments as they were.
  for (std::size_t i = 0; i < 3; ++i) {
    // UTC file time to local file time to broken-down fields, for all three times, before any
    // argument is touched.
    if (!x.FileTimeToLocalFileTime(*file_time[i], local_file_time[i])) return false;
    if (!x.FileTimeToSystemTime(local_file_time[i], system_time[i])) return false;
  }

  const std::array<NullableDateTime*, 3> target = {&creation, &last_access, &last_write};
  for (std::size_t i = 0; i < 3; ++i) {
    const s_systemtime& t = system_time[i];
    // The text is not zero-padded: 2009-01-05 09:05:03.120 becomes "2009-1-5" and "9:5:3:120",
    // with milliseconds as the last time field.
    const runvex::NullableDate date =
        runvex::to_date(String(decimal(t.year) + "-" + decimal(t.month) + "-" + decimal(t.day)));
    const runvex::NullableTime time =
        runvex::to_time(String(decimal(t.hour) + ":" + decimal(t.minute) + ":" + decimal(t.second) +
                               ":" + decimal(t.milliseconds)));
    *target[i] = runvex::make_datetime(date, time);
  }
  return true;
}

runvex::Boolean uo_file_time::of_set_file_time(String path, NullableDateTime creation,
                                               NullableDateTime last_access,
                                               NullableDateTime last_write) {
  const ExternalFunctions& x = externals_;
  s_security_attributes security_attributes;
  ULong null_value;
  std::array<s_systemtime, 3> system_time;
  std::array<s_filetime, 3> local_file_time;
  std::array<s_filetime, 3> file_time;

  runvex::set_null(null_value);
  // The null ULong reads as 0, so the block has length 12 and no descriptor; CreateFileA receives
  // the same 0 as its last argument.
  security_attributes.length = 12;
  security_attributes.security_descriptor = null_value.value_or(0);

  // Every conversion before the file is opened: a value the system cannot convert
  // leaves the file untouched.
  const std::array<const NullableDateTime*, 3> value = {&creation, &last_access, &last_write};
  for (std::size_t i = 0; i < 3; ++i) {
    const runvex::NullableDate date = runvex::to_date(*value[i]);
    const runvex::NullableTime time = runvex::to_time(*value[i]);
    s_systemtime& t = system_time[i];
    t.year = field(runvex::year_of(date));
    t.month = field(runvex::month_of(date));
    // The system counts the days of the week from Sunday = 0.
    t.day_of_week = field(runvex::sub(runvex::day_of_week(date), runvex::Integer(1)));
    t.day = field(runvex::day_of_month(date));
    t.hour = field(runvex::hour_of(time));
    t.minute = field(runvex::minute_of(time));
    t.second = field(runvex::second_of(time));
    // Milliseconds are always dropped, so files are set only to whole seconds.
    t.milliseconds = 0;
    if (!x.SystemTimeToFileTime(t, local_file_time[i])) return false;
    // The local wall time is turned into a UTC file time in the current zone; a failure here also
    // returns before opening the file.
    if (!x.LocalFileTimeToFileTime(local_file_time[i], file_time[i])) return false;
  }

  const std::int32_t file = x.CreateFileA(
      path, winapi::GENERIC_WRITE, kShareReadWrite, &security_attributes, winapi::OPEN_EXISTING,
      winapi::FILE_ATTRIBUTE_ARCHIVE, static_cast<std::int32_t>(null_value.value_or(0)));
  // Handles below 1 mean the open failed, so no guard is made and nothing is closed.
  if (file < 1) return false;
  const OpenFile open(x, file);
  // The guard closes the file after SetFileTime returns or throws; the setter's answer is
  // SetFileTime's own.
  return x.SetFileTime(file, &file_time[0], &file_time[1], &file_time[2]);
}

}  // namespace morvane
