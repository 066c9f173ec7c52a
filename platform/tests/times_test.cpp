// File times: FILETIME and SYSTEMTIME arithmetic, local time by the TZ database, and
// times set on a file and read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "runvex/testing/scoped_time_zone.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"
#include "winapi/kernel32.h"

namespace winapi {
namespace {

using runvex::testing::ScopedTimeZone;
using runvex::testing::ScratchFolder;
using runvex::testing::write_file;

// Splits a 64-bit tick count into the FILETIME's low and high 32-bit halves. value_of below joins
// them again, so value_of(file_time(v)) == v for any v.
s_filetime file_time(std::uint64_t value) {
  return {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
}

std::uint64_t value_of(const s_filetime& time) {
  return (static_cast<std::uint64_t>(time.high_date_time) << 32) | time.low_date_time;
}

// Fills every field except day_of_week. CalendarTest sets the weekday itself, and only on the
// value it expects back.
s_systemtime system_time(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                         std::uint16_t hour = 0, std::uint16_t minute = 0, std::uint16_t second = 0,
                         std::uint16_t milliseconds = 0) {
  s_systemtime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.milliseconds = milliseconds;
  return time;
}

struct CalendarCase {
  s_systemtime time;
  std::uint16_t day_of_week;
  std::uint64_t value;
  friend void PrintTo(const CalendarCase& c, std::ostream* out) { *out << c.value; }
};

class CalendarTest : public ::testing::TestWithParam<CalendarCase> {};

// Checks both directions. SystemTimeToFileTime must give the tick count, and FileTimeToSystemTime
// must give the same fields back plus the weekday, which only that direction fills. The 1970 case
// shows the scale: 116'444'736'000'000'000 ticks / 10^7 = 11'644'473'600 s = 134'774 days × 86'400
// s.
TEST_P(CalendarTest, SystemTimeAndFileTimeAgree) {
  const CalendarCase& c = GetParam();
  s_filetime converted;
  ASSERT_TRUE(SystemTimeToFileTime(c.time, converted));
  EXPECT_EQ(value_of(converted), c.value);
  s_systemtime back;
  ASSERT_TRUE(FileTimeToSystemTime(file_time(c.value), back));
  s_systemtime expected = c.time;
  expected.day_of_week = c.day_of_week;
  EXPECT_EQ(back, expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, CalendarTest,
                         ::testing::Values(CalendarCase{system_time(1601, 1, 1), 1, 0},
                                           CalendarCase{system_time(1970, 1, 1), 4,
                                                        116'444'736'000'000'000},
                                           CalendarCase{system_time(2009, 11, 26, 9, 5, 3, 120), 4,
                                                        129'036'999'031'200'000},
                                           CalendarCase{system_time(2000, 2, 29, 23, 59, 59, 999),
                                                        2, 125'963'423'999'990'000}));

// 0x7FFF'FFFF'FFFF'FFFF, the largest value with the top bit clear, still converts, giving the
// 30828 fields below with weekday 4. Setting the top bit makes the conversion fail with
// ERROR_INVALID_PARAMETER.
TEST(CalendarLimitsTest, LargestFileTime) {
  s_systemtime time;
  ASSERT_TRUE(FileTimeToSystemTime(file_time(0x7FFF'FFFF'FFFF'FFFF), time));
  EXPECT_EQ(time, ([] {
              s_systemtime t = system_time(30828, 9, 14, 2, 48, 5, 477);
              t.day_of_week = 4;
              return t;
            }()));
  EXPECT_FALSE(FileTimeToSystemTime(file_time(0x8000'0000'0000'0000), time));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Each time must be refused with the output left at 42. The upper limit comes before year 30828,
// although the largest FILETIME falls in September of that year; the last call shows that the
// final millisecond of 30827 is still accepted. 2100 is a century year and not a leap year. Month
// or day 257 is 0x101, whose low byte is 1, so reading only that byte would take it for January or
// the 1st.
TEST(CalendarLimitsTest, InvalidSystemTimesAreRefused) {
  const s_systemtime invalid[] = {
      system_time(1600, 12, 31),         system_time(30828, 1, 1),
      system_time(2001, 13, 1),          system_time(2001, 0, 1),
      system_time(2001, 2, 29),          system_time(2100, 2, 29),
      system_time(2001, 4, 31),          system_time(2001, 1, 0),
      system_time(2001, 257, 1),         system_time(2001, 1, 257),  // no wrap onto January 1
      system_time(2001, 1, 1, 24),       system_time(2001, 1, 1, 0, 60),
      system_time(2001, 1, 1, 0, 0, 60), system_time(2001, 1, 1, 0, 0, 0, 1000)};
  for (const s_systemtime& time : invalid) {
    SCOPED_TRACE(::testing::PrintToString(time.year) + "-" + std::to_string(time.month) + "-" +
                 std::to_string(time.day));
    s_filetime untouched = file_time(42);
    EXPECT_FALSE(SystemTimeToFileTime(time, untouched));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(value_of(untouched), 42u);
  }
  s_filetime converted;
  EXPECT_TRUE(SystemTimeToFileTime(system_time(30827, 12, 31, 23, 59, 59, 999), converted));
}

// Ignores SystemTimeToFileTime's answer. Every call in this file passes a valid time, so the tick
// count is always set.
std::uint64_t utc(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                  std::uint16_t minute, std::uint16_t second = 0) {
  s_filetime time;
  SystemTimeToFileTime(system_time(year, month, day, hour, minute, second), time);
  return value_of(time);
}

// local is the wall-clock reading of the same instant in that zone. It is written as if it were a
// UTC tick count, so that both fields can be built with utc().
struct ZoneCase {
  const char* zone;
  std::uint64_t utc;
  std::uint64_t local;
  friend void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.zone << " " << c.utc; }
};

class LocalTimeTest : public ::testing::TestWithParam<ZoneCase> {};

// Adds 1234 ticks, less than a second, to both sides, so the check also shows that sub-second
// ticks pass through unchanged in each direction.
TEST_P(LocalTimeTest, UtcToLocalAndBack) {
  const ZoneCase& c = GetParam();
  ScopedTimeZone zone(c.zone);
  s_filetime local;
  ASSERT_TRUE(FileTimeToLocalFileTime(file_time(c.utc + 1234), local));
  EXPECT_EQ(value_of(local), c.local + 1234);  // the fraction of a second goes along
  s_filetime back;
  ASSERT_TRUE(LocalFileTimeToFileTime(file_time(c.local + 1234), back));
  EXPECT_EQ(value_of(back), c.utc + 1234);
}

// Offsets used by these cases: Shanghai +8 h, and +9 h in the 1988 summer case; New York -5 h in
// January and -4 h in July. In spring, 06:59:59 UTC is 01:59:59 EST, and one second later, 07:00
// UTC, is already 03:00 EDT. In autumn, local 01:00 to 02:00 occurs twice that night, so no case
// lands in that hour, which keeps each round trip to a single answer.
INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeTest,
    ::testing::Values(
        ZoneCase{"Asia/Shanghai", utc(2009, 11, 26, 1, 0), utc(2009, 11, 26, 9, 0)},
        ZoneCase{"Asia/Shanghai", utc(2009, 12, 31, 20, 0), utc(2010, 1, 1, 4, 0)},
        // China kept summer time in 1986-1991: the offset of that instant applies.
        ZoneCase{"Asia/Shanghai", utc(1988, 7, 1, 12, 0), utc(1988, 7, 1, 21, 0)},
        ZoneCase{"America/New_York", utc(2021, 1, 15, 12, 0), utc(2021, 1, 15, 7, 0)},
        ZoneCase{"America/New_York", utc(2021, 7, 15, 12, 0), utc(2021, 7, 15, 8, 0)},
        // Either side of the spring change (02:00 EST becomes 03:00 EDT).
        ZoneCase{"America/New_York", utc(2021, 3, 14, 6, 59, 59), utc(2021, 3, 14, 1, 59, 59)},
        ZoneCase{"America/New_York", utc(2021, 3, 14, 7, 0), utc(2021, 3, 14, 3, 0)},
        // Either side of the autumn change, away from the repeated hour.
        ZoneCase{"America/New_York", utc(2021, 11, 7, 4, 59, 59), utc(2021, 11, 7, 0, 59, 59)},
        ZoneCase{"America/New_York", utc(2021, 11, 7, 7, 0), utc(2021, 11, 7, 2, 0)}));

// Local 01:30 that night occurs at 05:30 UTC (EDT, -4 h) and again at 06:30 UTC (EST, -5 h).
// Local-to-UTC must pick the first, while UTC-to-local still maps the second instant to 01:30, so
// the round trip is not one-to-one here.
TEST(LocalTimeEdgeTest, RepeatedHourIsTheEarlierInstant) {
  ScopedTimeZone zone("America/New_York");
  s_filetime back;
  ASSERT_TRUE(LocalFileTimeToFileTime(file_time(utc(2021, 11, 7, 1, 30)), back));
  EXPECT_EQ(value_of(back), utc(2021, 11, 7, 5, 30));  // 01:30 EDT, not EST
  // The later 01:30 (EST) still converts to local 01:30.
  s_filetime local;
  ASSERT_TRUE(FileTimeToLocalFileTime(file_time(utc(2021, 11, 7, 6, 30)), local));
  EXPECT_EQ(value_of(local), utc(2021, 11, 7, 1, 30));
}

// Local 02:30 on the spring night never occurs. Applying the -5 h EST offset in force before the
// change gives 07:30 UTC.
TEST(LocalTimeEdgeTest, SkippedHourUsesTheOffsetBeforeTheChange) {
  ScopedTimeZone zone("America/New_York");
  s_filetime back;
  ASSERT_TRUE(LocalFileTimeToFileTime(file_time(utc(2021, 3, 14, 2, 30)), back));
  EXPECT_EQ(value_of(back), utc(2021, 3, 14, 7, 30));  // read as EST: 03:30 EDT
}

// A conversion that would leave the FILETIME range fails instead of wrapping.
TEST(LocalTimeEdgeTest, OutOfRangeFails) {
  // The output starts at 42, and all five failing calls must leave it so; this is checked once at
  // the end. In New York the local time of tick 0 would be 5 h before 0, and in Shanghai the UTC
  // time of local tick 0 would be 8 h before 0. The largest tick plus 8 h, or plus 5 h on the way
  // back to UTC, would pass 0x7FFF'FFFF'FFFF'FFFF. The last call has the top bit set and fails in
  // whatever zone is current.
  s_filetime converted = file_time(42);
  {
    ScopedTimeZone zone("America/New_York");  // west of UTC: local 1601 comes before 0
    EXPECT_FALSE(FileTimeToLocalFileTime(file_time(0), converted));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  {
    ScopedTimeZone zone("Asia/Shanghai");  // east of UTC: UTC comes before 0
    EXPECT_FALSE(LocalFileTimeToFileTime(file_time(0), converted));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  {
    ScopedTimeZone zone("Asia/Shanghai");  // the largest time has no local time east of UTC
    EXPECT_FALSE(FileTimeToLocalFileTime(file_time(0x7FFF'FFFF'FFFF'FFFF), converted));
  }
  {
    ScopedTimeZone zone("America/New_York");  // nor a UTC time west of it
    EXPECT_FALSE(LocalFileTimeToFileTime(file_time(0x7FFF'FFFF'FFFF'FFFF), converted));
  }
  EXPECT_FALSE(FileTimeToLocalFileTime(file_time(0x8000'0000'0000'0000), converted));
  EXPECT_EQ(value_of(converted), 42u);
}

// The three times, read or set together. Equality compares all three, so an EXPECT_EQ on FileTimes
// catches a change to any one of them.
struct FileTimes {
  s_filetime creation;
  s_filetime last_access;
  s_filetime last_write;
  friend bool operator==(const FileTimes&, const FileTimes&) = default;
  friend void PrintTo(const FileTimes& t, std::ostream* out) {
    *out << value_of(t.creation) << "/" << value_of(t.last_access) << "/" << value_of(t.last_write);
  }
};

// Turns ticks into a POSIX time: whole seconds minus the 11'644'473'600 s between the two epochs,
// and the remainder × 100 as nanoseconds, so tv_nsec stays within 0 to 999'999'900. The cast to
// signed before the subtraction lets times before 1970 become negative seconds instead of
// wrapping. For example, 5 ticks gives tv_sec -11'644'473'600 and tv_nsec 500.
struct timespec posix_time(std::uint64_t file_time_value) {
  return {
      static_cast<time_t>(static_cast<std::int64_t>(file_time_value / 10'000'000) - 11'644'473'600),
      static_cast<long>(file_time_value % 10'000'000) * 100};
}

class FileTimeTest : public ::testing::Test {
 protected:
  // Each test gets a freshly written file in its own scratch folder, so no times or kept creation
  // time from another test remain.
  void SetUp() override { write_file(file_, "contents"); }

  // Opened as the file-time class opens it.
  std::int32_t open_for_writing() {
    s_security_attributes attributes;
    attributes.length = 12;
    return CreateFileA(file_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       OPEN_EXISTING, FILE_ATTRIBUTE_ARCHIVE, 0);
  }

  std::int32_t open_for_reading() {
    return CreateFileA(file_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  }

  // Reads through a handle of its own, so the times come from the file as it stands, whatever
  // writing handle a test holds open. EXPECT_TRUE is used because ASSERT_* cannot be used in a
  // function that returns a value.
  FileTimes times_of_file() {
    const std::int32_t reader = open_for_reading();
    FileTimes times;
    EXPECT_TRUE(GetFileTime(reader, &times.creation, &times.last_access, &times.last_write));
    CloseHandle(reader);
    return times;
  }

  // Opens, sets and closes in one step, and returns SetFileTime's answer rather than
  // CloseHandle's.
  bool set(const FileTimes& times) {
    const std::int32_t handle = open_for_writing();
    const bool answer = SetFileTime(handle, &times.creation, &times.last_access, &times.last_write);
    CloseHandle(handle);
    return answer;
  }

  // getxattr with a null buffer and size 0 asks only for the value's size. That size is ≥ 0 when
  // the attribute exists and -1 when it does not.
  bool creation_time_kept() const {
    return ::getxattr(file_.c_str(), "user.runvex.creation_time", nullptr, 0) >= 0;
  }

  ScratchFolder folder_{WINAPI_TEST_ROOT};
  std::string file_ = folder_ / "file.dat";
  // Each time carries a different fraction of a second: 0.1 s, 0.25 s and 0.9999999 s, in 100 ns
  // ticks. A lost or rounded fraction therefore shows in any comparison.
  const s_filetime creation_ = file_time(utc(2009, 11, 26, 1, 2, 3) + 1'000'000);
  const s_filetime access_ = file_time(utc(2010, 1, 5, 4, 5, 6) + 2'500'000);
  const s_filetime write_ = file_time(utc(2011, 7, 8, 9, 10, 11) + 9'999'999);
};

// Where the creation time can be kept, as setting it needs.
class KeptFileTimeTest : public FileTimeTest {
 protected:
  // GTEST_SKIP in SetUp skips the test body, so every KeptFileTimeTest runs only where the
  // folder's file system keeps user extended attributes.
  void SetUp() override {
    FileTimeTest::SetUp();
    if (!folder_.keeps_user_attributes()) {
      GTEST_SKIP() << "this file system refuses user extended attributes: no creation time kept";
    }
  }
};

// The times are checked twice after the writing handle is closed: through GetFileTime on a new
// handle, and through FindFirstFileA's find data. Both must agree.
TEST_F(KeptFileTimeTest, SetThenGetGivesTheSameTimes) {
  const std::int32_t handle = open_for_writing();
  ASSERT_GE(handle, 1);
  ASSERT_TRUE(SetFileTime(handle, &creation_, &access_, &write_));
  EXPECT_TRUE(CloseHandle(handle));

  EXPECT_EQ(times_of_file(), (FileTimes{creation_, access_, write_}));
  s_win32_find_data data;
  const std::uint32_t search = FindFirstFileA(file_, data);
  ASSERT_NE(search, INVALID_FIND_HANDLE);
  FindClose(search);
  EXPECT_EQ(data.creation_time, creation_);
  EXPECT_EQ(data.last_access_time, access_);
  EXPECT_EQ(data.last_write_time, write_);
}

// After a full set, a null creation pointer and the access time zero must each leave their time
// alone, while the write time moves forward by 10'000'000 ticks, one second. The read-back goes
// through the same writing handle.
TEST_F(KeptFileTimeTest, MissingOrZeroTimesStayAsTheyWere) {
  const std::int32_t handle = open_for_writing();
  ASSERT_TRUE(SetFileTime(handle, &creation_, &access_, &write_));
  const s_filetime zero;
  const s_filetime later = file_time(value_of(write_) + 10'000'000);
  ASSERT_TRUE(SetFileTime(handle, nullptr, &zero, &later));
  s_filetime creation, access, write;
  ASSERT_TRUE(GetFileTime(handle, &creation, &access, &write));
  EXPECT_EQ(creation, creation_);
  EXPECT_EQ(access, access_);
  EXPECT_EQ(write, later);
  CloseHandle(handle);
}

// ext4's range of times: it stores the nearest end of it for a time outside.
int clamp_as_ext4(int fd, const struct timespec times[2]) {
  // The bounds are seconds since 1970: -2^31 and 0x3'7FFF'FFFF. A time outside them becomes the
  // nearer bound with nanoseconds 0, so 1850 is stored at the lower bound and 2500 at the upper
  // one. UTIME_OMIT and UTIME_NOW are markers, not times, and pass through unchanged.
  constexpr time_t earliest = -0x8000'0000LL;  // 1901-12-13 20:45:52
  constexpr time_t latest = 0x3'7FFF'FFFFLL;   // 2446-05-10 22:38:55
  struct timespec stored[2] = {times[0], times[1]};
  for (struct timespec& time : stored) {
    if (time.tv_nsec == UTIME_OMIT || time.tv_nsec == UTIME_NOW) continue;
    if (time.tv_sec < earliest || time.tv_sec > latest) {
      time.tv_sec = time.tv_sec < earliest ? earliest : latest;
      time.tv_nsec = 0;
    }
  }
  return ::futimens(fd, stored);
}

// inject edits the system-call table for one failure. error is the code GetLastError must give
// after the failed call.
struct SetFailure {
  const char* name;
  void (*inject)(runvex::testing::SystemCalls&);
  bool out_of_range;  // asks 1850 and 2500, which the injected file system clamps
  std::uint32_t error;
};

// Whatever fails, the three times stay as they were, the kept creation time too, or
// none is kept when none was.
TEST_F(KeptFileTimeTest, FailureChangesNothing) {
  using runvex::testing::SystemCalls;
  // Each injected call fails with its own errno, and the mapped Win32 error is expected. ENOTSUP,
  // EPERM and ENOSPC occur on setting the attribute, and EIO on reading it. EPERM also occurs on
  // setting the times, and ENOLCK on the lock. The clamping case instead stores a time different
  // from the one asked.
  const SetFailure failures[] = {
      {"attributes refused",
       [](SystemCalls& c) {
         c.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
           errno = ENOTSUP;
           return -1;
         };
       },
       false, ERROR_NOT_SUPPORTED},
      {"attribute refused for this file",
       [](SystemCalls& c) {
         c.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
           errno = EPERM;
           return -1;
         };
       },
       false, ERROR_ACCESS_DENIED},
      {"no room for the attribute",
       [](SystemCalls& c) {
         c.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
           errno = ENOSPC;
           return -1;
         };
       },
       false, ERROR_DISK_FULL},
      {"kept creation time unreadable",
       [](SystemCalls& c) {
         c.fgetxattr = [](int, const char*, void*, std::size_t) -> ssize_t {
           errno = EIO;
           return -1;
         };
       },
       false, ERROR_IO_DEVICE},
      {"times refused",
       [](SystemCalls& c) {
         c.futimens = [](int, const struct timespec*) {
           errno = EPERM;
           return -1;
         };
       },
       false, ERROR_ACCESS_DENIED},
      {"times clamped", [](SystemCalls& c) { c.futimens = clamp_as_ext4; }, true,
       ERROR_INVALID_PARAMETER},
      {"lock refused", [](SystemCalls& c) { c.flock = runvex::testing::fails_with(ENOLCK); }, false,
       ERROR_LOCK_VIOLATION},
  };
  // out_of_range has one set with the early access time and one with the late write time, so each
  // end of the clamped range is tried on its own.
  const std::vector<FileTimes> in_range{{creation_, access_, write_}};
  const std::vector<FileTimes> out_of_range{
      {creation_, file_time(utc(1850, 1, 1, 0, 0)), write_},
      {creation_, access_, file_time(utc(2500, 1, 1, 0, 0))},
  };
  // Every field differs from the fixture's times, so a kept creation time from before can be told
  // apart from a new one.
  const FileTimes before{file_time(utc(2001, 1, 1, 1, 1, 1)), file_time(utc(2002, 2, 2, 2, 2, 2)),
                         file_time(utc(2003, 3, 3, 3, 3, 3))};
  for (const SetFailure& failure : failures) {
    for (bool kept_before : {false, true}) {
      for (const FileTimes& asked : failure.out_of_range ? out_of_range : in_range) {
        SCOPED_TRACE(std::string(failure.name) + (kept_before ? ", kept before" : ", none kept") +
                     ", asked " + ::testing::PrintToString(asked));
        // Recreating the file each round drops any attribute and times left by the previous round,
        // so kept_before alone decides whether a kept creation time exists.
        std::filesystem::remove(file_);
        write_file(file_, "contents");
        if (kept_before) {
          ASSERT_TRUE(set(before));
        }
        // old is read with the real calls, before injection, so the comparison afterwards measures
        // only what the failing call changed.
        const FileTimes old = times_of_file();

        {
          // The injection ends at the closing brace, so the checks below run on the real calls.
          const runvex::testing::ScopedSystemCalls injected(failure.inject);
          EXPECT_FALSE(set(asked));
          EXPECT_EQ(GetLastError(), failure.error);
        }
        EXPECT_EQ(times_of_file(), old);
        // The attribute's presence must match kept_before: a failure may neither leave a new one
        // behind nor remove one that was there.
        EXPECT_EQ(creation_time_kept(), kept_before);
      }
    }
  }
}

// A file system keeps times to its own precision: rounded down by less than two
// seconds a time is kept, as on FAT; by more it is not.
TEST_F(KeptFileTimeTest, RoundingToThePrecisionIsKept) {
  // Times the rounding file system holds as they are, to fall back on.
  const FileTimes before{file_time(utc(2001, 1, 1, 1, 1)), file_time(utc(2002, 2, 2, 2, 2)),
                         file_time(utc(2003, 3, 3, 3, 3))};
  // before's times fall on whole minutes, so rounding by 1, 2 or 60 s leaves them exactly as
  // given. When the call fails under the rounding calls, the file must therefore hold before
  // again.
  const struct {
    time_t step;
    bool kept;
  } cases[] = {{1, true}, {2, true}, {60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    ASSERT_TRUE(set(before));
    runvex::testing::SystemCalls calls = runvex::testing::real_system_calls();
    // Rounds the seconds down to a multiple of step and drops the nanoseconds. The double modulo
    // keeps the remainder non-negative for times before 1970: for tv_sec -7 with step 2, -7 % 2 is
    // -1, and (-1 + 2) % 2 is 1, giving -8. Only UTIME_OMIT passes through.
    calls.futimens = [step = c.step](int fd, const struct timespec times[2]) {
      struct timespec stored[2] = {times[0], times[1]};
      for (struct timespec& time : stored) {
        if (time.tv_nsec == UTIME_OMIT) continue;
        time.tv_sec -= ((time.tv_sec % step) + step) % step;
        time.tv_nsec = 0;
      }
      return ::futimens(fd, stored);
    };
    {
      runvex::testing::ScopedSystemCalls rounding(calls);
      // With step 2, write_ at 09:10:11.9999999 becomes 09:10:10, which is 1.9999999 s earlier,
      // and the call is accepted. With step 60, write_ would lose 11.9999999 s and access_ 6.25 s,
      // so the call must fail.
      EXPECT_EQ(set({creation_, access_, write_}), c.kept);
      if (!c.kept) {
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      }
    }
    const FileTimes now = times_of_file();
    if (c.kept) {
      // Flooring in FILETIME ticks matches flooring in POSIX seconds, because the 11'644'473'600 s
      // between the epochs is a multiple of 60, and so of 1 and 2. Creation is expected unrounded,
      // since futimens receives only the access and write times.
      const std::uint64_t ticks = static_cast<std::uint64_t>(c.step) * 10'000'000;
      EXPECT_EQ(now, (FileTimes{creation_, file_time(value_of(access_) / ticks * ticks),
                                file_time(value_of(write_) / ticks * ticks)}));
    } else {
      EXPECT_EQ(now, before);
    }
  }
}

// The test folder's own file system: a time it cannot hold (ext4 clamps 1850) fails
// the call and changes nothing; one it holds (tmpfs, btrfs) is set and read back.
TEST_F(KeptFileTimeTest, TimeBeforeTheFileSystemsRange) {
  const s_filetime long_ago = file_time(utc(1850, 1, 1, 0, 0));
  // held says whether this file system keeps the 1850 time as given. SetFileTime's answer must
  // match it.
  const bool held = folder_.keeps_file_time(posix_time(value_of(long_ago)));
  for (const FileTimes& asked :
       {FileTimes{creation_, long_ago, write_}, FileTimes{creation_, access_, long_ago}}) {
    SCOPED_TRACE(::testing::PrintToString(asked));
    // A fresh file for each asked set keeps any attribute from the first round out of the second,
    // so the check for no kept creation time after a failure means something.
    std::filesystem::remove(file_);
    write_file(file_, "contents");
    const FileTimes old = times_of_file();
    EXPECT_EQ(set(asked), held);
    if (held) {
      EXPECT_EQ(times_of_file(), asked);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_EQ(times_of_file(), old);
      EXPECT_FALSE(creation_time_kept());
    }
  }
}

// Each of the three times in `year`, all different.
FileTimes times_in(std::uint16_t year) {
  // Month, day and clock fields differ among the three times, so a file ending with times mixed
  // from two calls matches neither asked set.
  return {file_time(utc(year, 1, 1, 1, 1, 1)), file_time(utc(year, 2, 2, 2, 2, 2)),
          file_time(utc(year, 3, 3, 3, 3, 3))};
}

// Two processes set one file's times at the same moment, many times over. Whatever
// the order, the file ends with the times of a call that answered true, and keeps its
// old times only when neither did.
TEST_F(KeptFileTimeTest, TwoProcessesSettingAtOnce) {
  const FileTimes old = times_in(1990);
  const FileTimes asked[2] = {times_in(2010), times_in(2020)};
  // Runs up to 200 trials and stops at the first failure, so one fault does not repeat through
  // every remaining trial.
  for (int trial = 0; trial < 200 && !HasFailure(); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_TRUE(set(old));
    int start[2];
    // The pipe acts as a start barrier. Each child blocks in read until every write end is closed,
    // its own copy included. The parent closes its ends only after both children exist, so read
    // returns end-of-file in both at about the same moment. A read interrupted with EINTR is
    // retried.
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = ::fork();
      ASSERT_GE(children[i], 0);
      // In the child, _exit reports true as status 0 and false as 1, without running exit handlers
      // or flushing stdio buffers copied from the parent.
      if (children[i] == 0) {
        // Waits for the parent to close the pipe, so that both calls start together.
        ::close(start[1]);
        char ignored;
        while (::read(start[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(set(asked[i]) ? 0 : 1);
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    bool answered[2] = {};
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
      // Any other status, such as death by a signal or an exit code above 1, fails the trial,
      // since it does not tell what SetFileTime answered.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
      answered[i] = WEXITSTATUS(status) == 0;
    }
    const FileTimes now = times_of_file();
    if (answered[0] || answered[1]) {
      // Either answering call may have won, but the file must hold all three times of one of them.
      // When neither answered true, nothing may have changed.
      EXPECT_TRUE((answered[0] && now == asked[0]) || (answered[1] && now == asked[1]))
          << "answers " << answered[0] << "/" << answered[1] << ", file holds "
          << ::testing::PrintToString(now);
    } else {
      EXPECT_EQ(now, old);
    }
  }
}

// Another setter that held the lock until this call got it left the file at 2000; the
// read-back then fails, and the undo puts back those times, not the ones from before.
TEST_F(KeptFileTimeTest, UndoPutsBackWhatTheFileHeldUnderTheLock) {
  // The 2000 times differ from both the 1990 ones and the asked 2020 ones, so the final check
  // tells which set the file was left with.
  const FileTimes old = times_in(1990);
  const FileTimes other = times_in(2000);
  ASSERT_TRUE(set(old));
  runvex::testing::SystemCalls calls = runvex::testing::real_system_calls();
  // Before an operation with LOCK_EX goes through, the wrapper writes the 2000 times straight to
  // the file, with the creation time stored in the attribute as a decimal tick count. Any
  // operation without LOCK_EX passes through untouched.
  calls.flock = [this, other](int fd, int operation) {
    if ((operation & LOCK_EX) != 0) {
      const struct timespec times[2] = {posix_time(value_of(other.last_access)),
                                        posix_time(value_of(other.last_write))};
      const std::string creation = std::to_string(value_of(other.creation));
      EXPECT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
      EXPECT_EQ(::setxattr(file_.c_str(), "user.runvex.creation_time", creation.data(),
                           creation.size(), 0),
                0);
    }
    return ::flock(fd, operation);
  };
  // statx failing with EIO must come out of the call as ERROR_IO_DEVICE.
  calls.statx = runvex::testing::fails_with(EIO);
  {
    const runvex::testing::ScopedSystemCalls injected(calls);
    EXPECT_FALSE(set(times_in(2020)));
    EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  }
  EXPECT_EQ(times_of_file(), other);
}

// Whether another open file description of the file can take the lock now.
bool lock_is_free(const std::string& path) {
  // A new open gives a new open file description, and flock locks on different descriptions
  // conflict even within one process. LOCK_NB makes the probe return at once instead of waiting,
  // and close releases any lock it took.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return taken;
}

// The lock is held while the times change, and given back when the call returns,
// whatever its answer, though the handle stays open.
TEST_F(KeptFileTimeTest, LockIsHeldOnlyDuringTheCall) {
  // Tries both a successful and a refused futimens, each with a new writing handle.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "times refused" : "times set");
    const std::int32_t handle = open_for_writing();
    ASSERT_GE(handle, 1);
    bool free_while_setting = true;
    runvex::testing::SystemCalls calls = runvex::testing::real_system_calls();
    // Runs inside SetFileTime and records whether the lock could be taken at that moment, which
    // must be false. After the call the lock must be free again, while the handle stays open until
    // CloseHandle below.
    calls.futimens = [&](int fd, const struct timespec times[2]) {
      free_while_setting = lock_is_free(file_);
      if (refused) return runvex::testing::fails_with(EPERM)();
      return ::futimens(fd, times);
    };
    {
      const runvex::testing::ScopedSystemCalls injected(calls);
      EXPECT_EQ(SetFileTime(handle, &creation_, &access_, &write_), !refused);
    }
    EXPECT_FALSE(free_while_setting);
    EXPECT_TRUE(lock_is_free(file_));
    CloseHandle(handle);
  }
}

// A reading handle is refused with ERROR_ACCESS_DENIED. Once it is closed, the same value is an
// invalid handle for both SetFileTime and GetFileTime, the latter even with all three pointers
// null.
TEST_F(FileTimeTest, NeedsAWritableHandle) {
  const std::int32_t reader = open_for_reading();
  EXPECT_FALSE(SetFileTime(reader, &creation_, &access_, &write_));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  EXPECT_FALSE(SetFileTime(reader, &creation_, &access_, &write_));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetFileTime(reader, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Without a kept time the creation time is the file's birth time.
TEST_F(FileTimeTest, CreationTimeIsTheBirthTimeByDefault) {
  // Uses the birth time when statx reports one, and the inode change time otherwise. Nothing here
  // sets the times, so no creation time is kept. Conversion example: tv_sec 0 and tv_nsec 500 give
  // 11'644'473'600 × 10^7 + 5 = 116'444'736'000'000'005 ticks.
  struct statx info {};
  ASSERT_EQ(::statx(AT_FDCWD, file_.c_str(), 0, STATX_BTIME | STATX_CTIME, &info), 0);
  const statx_timestamp& born =
      (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
  const std::uint64_t expected =
      (static_cast<std::uint64_t>(born.tv_sec) + 11'644'473'600ull) * 10'000'000ull +
      born.tv_nsec / 100;
  const std::int32_t reader = open_for_reading();
  s_filetime creation;
  ASSERT_TRUE(GetFileTime(reader, &creation, nullptr, nullptr));
  EXPECT_EQ(value_of(creation), expected);
  CloseHandle(reader);
}

}  // namespace
}  // namespace winapi
