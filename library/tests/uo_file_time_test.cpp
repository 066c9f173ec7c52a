// uo_file_time: file times set and read back as local date-times in two time zones and
// across daylight-saving changes, wildcard look-ups, what failures leave, and the class
// through the dynamic boundary.
#include "uo_file_time/uo_file_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runvex/runtime.h"
#include "runvex/testing/call_recorder.h"
#include "runvex/testing/scoped_time_zone.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"

namespace morvane {
namespace {

using runvex::Date;
using runvex::DateTime;
using runvex::NullableDateTime;
using runvex::String;
using runvex::Time;
using Externals = uo_file_time::ExternalFunctions;

using runvex::testing::after_each_call;
using runvex::testing::before_each_call;
using runvex::testing::CallRecorder;
using runvex::testing::ScopedTimeZone;
using runvex::testing::ScratchFolder;

// The scratch folder, whose files hold their own names.
class TimesFolder : public ScratchFolder {
 public:
  TimesFolder() : ScratchFolder(FILE_TIME_TEST_ROOT) {}
  // The returned string is what every test uses as the file's path; giving each file its own name
  // as content keeps files with different names distinct.
  std::string touch(const std::string& name) const { return write(name, name); }
};

// Milliseconds become microseconds here, because Time keeps microseconds: at(2021, 1, 15, 8, 0, 0,
// 250) holds 250000 µs.
DateTime at(int year, int month, int day, int hour, int minute, int second, int millisecond = 0) {
  return DateTime{Date{year, month, day}, Time{hour, minute, second, millisecond * 1000}};
}

// The instant that a local wall time (not repeated, not skipped) names in the current zone.
time_t local_instant(const DateTime& t) {
  // Any milliseconds in t are dropped, since struct tm has no sub-second field.
  struct tm broken_down {};
  // tm counts years from 1900 and months from 0, so 2021-03-14 becomes tm_year 121, tm_mon 2.
  broken_down.tm_year = t.date.year - 1900;
  broken_down.tm_mon = t.date.month - 1;
  broken_down.tm_mday = t.date.day;
  broken_down.tm_hour = t.time.hour;
  broken_down.tm_min = t.time.minute;
  broken_down.tm_sec = t.time.second;
  // -1 lets mktime decide from the zone's rules whether summer time applies. For a repeated or
  // skipped wall time, that choice is the C library's, which is why callers must avoid such times.
  broken_down.tm_isdst = -1;
  return ::mktime(&broken_down);
}

// The three times in the order that of_get_file_time and of_set_file_time take them. The defaulted
// == also compares null state, so an expected null must stay null.
struct FileTimes {
  NullableDateTime creation;
  NullableDateTime last_access;
  NullableDateTime last_write;
  friend bool operator==(const FileTimes&, const FileTimes&) = default;
};

// "name", or "name failed" when the call answered false.
auto succeeded(std::string name) {
  // The lambda has the shape that record_outcome needs: the call's result first, the call's
  // arguments ignored.
  return [name = std::move(name)](bool ok, auto&...) { return ok ? name : name + " failed"; };
}

// Calls that matter to a test, in order, and a place to make one of them fail.
class Recorder {
 public:
  // Each get() or set() calls this again, starting from the real functions. The counters and logs
  // live in the Recorder, so they carry across every object a test creates. The wrappers installed
  // first sit under the recording, so a refused or failed call is still logged.
  Externals wrap(Externals x = Externals::system()) {
    x.FileTimeToSystemTime = [this, real = x.FileTimeToSystemTime](
                                 const winapi::s_filetime& file_time,
                                 winapi::s_systemtime& system_time) {
      // The counter starts at 0 and is pre-incremented, so the first call is 1 and a
      // fail_conversion of 0 never matches. A failed call answers false without reaching the real
      // conversion. For example, fail_conversion = 3 fails the getter's third conversion, which is
      // the last-write time.
      return ++conversions != fail_conversion && real(file_time, system_time);
    };
    x.SetFileTime = [this, real = x.SetFileTime](std::int32_t file,
                                                 const winapi::s_filetime* creation,
                                                 const winapi::s_filetime* last_access,
                                                 const winapi::s_filetime* last_write) {
      // With refusal on, the real SetFileTime is skipped, so the file keeps its times.
      return !refuse_set_file_time && real(file, creation, last_access, last_write);
    };

    // The failure test matches the getter's own check against INVALID_FIND_HANDLE.
    calls.record_outcome(x.FindFirstFileA, [](std::uint32_t search, auto&...) {
      return search == winapi::INVALID_FIND_HANDLE ? "FindFirstFileA failed" : "FindFirstFileA";
    });
    calls.record_outcome(x.FindClose, succeeded("FindClose"));
    calls.record_outcome(x.CreateFileA, [](std::int32_t file, auto&...) {
      // Mirrors the setter, which treats any handle below 1 as failure.
      return file > 0 ? "CreateFileA" : "CreateFileA failed";
    });
    // Recorded without an outcome, so a refused SetFileTime still appears as plain "SetFileTime".
    calls.record(x.SetFileTime, "SetFileTime");
    calls.record_outcome(x.CloseHandle, succeeded("CloseHandle"));

    // Captures each system time the setter builds, before it is converted, so tests can check its
    // fields directly.
    before_each_call(x.SystemTimeToFileTime,
                     [this](const winapi::s_systemtime& system_time, auto&) {
                       system_times.push_back(system_time);
                     });
    // Checks every CreateFileA the setter makes against fixed argument values. Changing any flag
    // the setter passes fails here.
    before_each_call(x.CreateFileA, [](auto&, std::uint32_t access, std::uint32_t share,
                                       const winapi::s_security_attributes* attributes,
                                       std::uint32_t disposition, std::uint32_t flags, auto&) {
      EXPECT_EQ(access, 0x40000000u);
      EXPECT_EQ(share, 3u);
      // The attributes block must carry length 12 and a zero descriptor, as the setter fills them
      // in.
      EXPECT_EQ(attributes->length, 12u);
      EXPECT_EQ(attributes->security_descriptor, 0u);
      EXPECT_EQ(disposition, 3u);
      EXPECT_EQ(flags, 32u);
    });
    return x;
  }

  const std::vector<std::string>& log() const { return calls.log(); }

  // Shared by every wrapped function table the recorder hands out; tests clear it between cases.
  CallRecorder calls;
  std::vector<winapi::s_systemtime> system_times;
  int conversions = 0;
  int fail_conversion = 0;  // the n-th FileTimeToSystemTime fails; 0 for none
  bool refuse_set_file_time = false;
};

class UoFileTimeTest : public ::testing::Test {
 protected:
  // A fresh object for each read. The times are taken by value, so a caller can pass starting
  // values and see whether the getter overwrote them. A null Boolean answer counts as false.
  FileTimes get(const std::string& path, bool& answer, FileTimes times = {}) {
    runvex::Ref<uo_file_time> object = runvex::create<uo_file_time>(recorder.wrap());
    answer = object->of_get_file_time(path, times.creation, times.last_access, times.last_write)
                 .value_or(false);
    return times;
  }
  // Also builds a fresh object per call, through the same recorder, so calls from get() and set()
  // share one log.
  bool set(const std::string& path, const FileTimes& times) {
    runvex::Ref<uo_file_time> object = runvex::create<uo_file_time>(recorder.wrap());
    return object->of_set_file_time(path, times.creation, times.last_access, times.last_write)
        .value_or(false);
  }

  TimesFolder folder;
  Recorder recorder;
};

// Where the creation time can be kept, as setting the times needs.
class UoFileTimeSetTest : public UoFileTimeTest {
 protected:
  void SetUp() override {
    // Without user extended attributes the creation time cannot be kept, so every setter test
    // would fail for reasons unrelated to the code under test.
    if (!folder.keeps_user_attributes()) {
      GTEST_SKIP() << "the test folder's file system refuses user extended attributes, where "
                      "the creation time is kept";
    }
  }
};

struct ZoneCase {
  const char* zone;
  // Expected read-backs are compared after zeroing microseconds, because the setter stores whole
  // seconds.
  FileTimes set;  // milliseconds in what is set are dropped
};

// Makes gtest print a case by its zone name alone, instead of dumping its bytes.
void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.zone; }

class UoFileTimeZoneTest : public UoFileTimeSetTest,
                           public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(UoFileTimeZoneTest, TimesSetReadBackEqualToTheSecond) {
  const ZoneCase& c = GetParam();
  ScopedTimeZone zone(c.zone);
  const std::string path = folder.touch("file");
  ASSERT_TRUE(set(path, c.set));
  EXPECT_EQ(recorder.log(),
            (std::vector<std::string>{"CreateFileA", "SetFileTime", "CloseHandle"}));

  // Dereferences t, so every time in a ZoneCase must be non-null.
  auto whole_seconds = [](NullableDateTime t) {
    t->time.microsecond = 0;
    return t;
  };
  bool answer = false;
  // The read uses a separate object and a separate search, so this checks what the file system
  // kept, not any state held in the object.
  FileTimes read = get(path, answer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(read.last_access, whole_seconds(c.set.last_access));
  EXPECT_EQ(read.last_write, whole_seconds(c.set.last_write));

  // The file holds the instants that the wall times name in this zone.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // local_instant uses the same zone, so this proves the wall time was turned into the instant it
  // names there. A zero tv_nsec proves the milliseconds were dropped.
  EXPECT_EQ(info.st_mtim.tv_sec, local_instant(*c.set.last_write));
  EXPECT_EQ(info.st_mtim.tv_nsec, 0);
  EXPECT_EQ(info.st_atim.tv_sec, local_instant(*c.set.last_access));
  EXPECT_EQ(read.creation, whole_seconds(c.set.creation));
}

// 2021-03-14 03:30 in New York falls just after the spring change, and 2021-11-07 03:00:01 just
// after the autumn one. In Shanghai (UTC+8), 2038-01-19 11:14:08 is 03:14:08 UTC, one second past
// the largest signed 32-bit second count.
INSTANTIATE_TEST_SUITE_P(Zones, UoFileTimeZoneTest,
                         ::testing::Values(
                             // Three different times, milliseconds on each; summer and winter time
                             // on either side of the changes of 2021.
                             ZoneCase{"America/New_York",
                                      {at(2021, 1, 15, 8, 0, 0, 250), at(2021, 3, 14, 3, 30, 0),
                                       at(2021, 7, 4, 23, 59, 59, 999)}},
                             ZoneCase{"America/New_York",
                                      {at(2021, 11, 6, 12, 0, 0), at(2021, 11, 7, 3, 0, 1, 1),
                                       at(2009, 11, 26, 10, 20, 30, 750)}},
                             // China kept summer time until 1991.
                             ZoneCase{"Asia/Shanghai",
                                      {at(1990, 4, 14, 12, 0, 0), at(1990, 7, 1, 12, 0, 0, 500),
                                       at(2009, 1, 5, 9, 5, 3, 120)}},
                             ZoneCase{"Asia/Shanghai",
                                      {at(2009, 11, 26, 10, 20, 30, 750), at(1991, 9, 15, 3, 30, 0),
                                       at(2038, 1, 19, 11, 14, 8)}}),
                         [](const ::testing::TestParamInfo<ZoneCase>& param_info) {
                           // gtest names may hold only letters, digits and underscores, so
                           // "America/New_York" with index 0 becomes "America_New_York_0".
                           std::string name = param_info.param.zone;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name + "_" + std::to_string(param_info.index);
                         });

// 01:30 comes twice on the night summer time ends; it is read as the first (summer) one,
// and a file set to it reads back the same wall time.
TEST_F(UoFileTimeSetTest, RepeatedHourReadsBackTheSame) {
  ScopedTimeZone zone("America/New_York");
  const std::string path = folder.touch("file");
  // 01:30 on 2021-11-07 in New York occurs in both summer and winter time.
  const DateTime repeated = at(2021, 11, 7, 1, 30, 0);
  ASSERT_TRUE(set(path, {repeated, repeated, repeated}));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1636263000);  // 05:30 UTC
  bool answer = false;
  // Reading back must convert the stored instant to the same wall time, not to the winter 01:30 an
  // hour later.
  EXPECT_EQ(get(path, answer).last_write, repeated);
  EXPECT_TRUE(answer);
}

TEST_F(UoFileTimeTest, GetterGivesMilliseconds) {
  ScopedTimeZone zone("Asia/Shanghai");
  const std::string path = folder.touch("file");
  // 1231117503 is 2009-01-05 01:05:03 UTC, which is 09:05:03 in Shanghai. The write time's
  // 120999999 ns must read as 120 ms, like the access time's 120000000 ns: sub-millisecond parts
  // are cut off, not rounded.
  const struct timespec times[2] = {{1231117503, 120'000'000}, {1231117503, 120'999'999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  bool answer = false;
  FileTimes read = get(path, answer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(read.last_access, at(2009, 1, 5, 9, 5, 3, 120));
  EXPECT_EQ(read.last_write, at(2009, 1, 5, 9, 5, 3, 120));
  // The getter reads times from the search data alone, so no file is opened and only the search is
  // begun and ended.
  EXPECT_EQ(recorder.log(), (std::vector<std::string>{"FindFirstFileA", "FindClose"}));
}

TEST_F(UoFileTimeSetTest, WildcardGivesTheFirstMatch) {
  ScopedTimeZone zone("Asia/Shanghai");
  const DateTime for_a = at(2001, 2, 3, 4, 5, 6);
  const DateTime for_b = at(2002, 3, 4, 5, 6, 7);
  // b.txt is made and set before a.txt, yet every pattern yields a.txt's times. The answer
  // therefore does not follow the order the files were made.
  ASSERT_TRUE(set(folder.touch("b.txt"), {for_b, for_b, for_b}));
  ASSERT_TRUE(set(folder.touch("a.txt"), {for_a, for_a, for_a}));
  folder.touch("c.log");
  // "*.TXT" matching the lower-case names shows the pattern is matched without regard to case;
  // c.log never matches any of the patterns.
  for (const char* pattern : {"*.txt", "?.txt", "*.TXT"}) {
    bool answer = false;
    EXPECT_EQ(get(folder / pattern, answer).last_write, for_a) << pattern;
    EXPECT_TRUE(answer) << pattern;
  }
}

TEST_F(UoFileTimeTest, NothingFoundLeavesTheArgumentsAlone) {
  // A null last-access time is included, to show that null also survives a failed look-up.
  const FileTimes before{at(1999, 12, 31, 23, 59, 59), NullableDateTime(), at(2000, 1, 1, 0, 0, 0)};
  for (const std::string& path :
       {folder / "missing", folder / "*.none", folder / "no-folder/file", std::string()}) {
    bool answer = true;
    EXPECT_EQ(get(path, answer, before), before) << path;
    EXPECT_FALSE(answer) << path;
  }
  // No search was opened, so there is none to end.
  EXPECT_EQ(recorder.log(), std::vector<std::string>(4, "FindFirstFileA failed"));
}

TEST_F(UoFileTimeTest, FailedConversionLeavesTheArgumentsAlone) {
  const std::string path = folder.touch("file");
  const FileTimes before{at(1999, 12, 31, 23, 59, 59), at(1999, 12, 31, 23, 59, 58),
                         at(1999, 12, 31, 23, 59, 57)};
  // Creation and last access convert successfully first, yet neither is written back, because the
  // getter writes nothing until all three conversions have succeeded.
  recorder.fail_conversion = 3;  // the last-write time's
  bool answer = true;
  EXPECT_EQ(get(path, answer, before), before);
  EXPECT_FALSE(answer);
  EXPECT_EQ(recorder.log(), (std::vector<std::string>{"FindFirstFileA", "FindClose"}));
}

// An empty log shows the setter gave up before CreateFileA; the unchanged modification time
// confirms the file was left alone.
TEST_F(UoFileTimeTest, SetterConvertsEverythingBeforeOpening) {
  ScopedTimeZone zone("Asia/Shanghai");
  const std::string path = folder.touch("file");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const DateTime fine = at(2009, 11, 26, 10, 20, 30);
  struct Case {
    const char* what;
    FileTimes times;
  };
  const Case cases[] = {
      {"before 1601 in the last value", {fine, fine, at(1500, 1, 1, 0, 0, 0)}},
      {"null datetime", {fine, NullableDateTime(), fine}},
  };
  for (const Case& c : cases) {
    // Clears the log only; recorder.system_times keeps growing across cases, and this test does
    // not check it.
    recorder.calls.clear();
    EXPECT_FALSE(set(path, c.times)) << c.what;
    EXPECT_TRUE(recorder.log().empty()) << c.what;
  }
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(UoFileTimeSetTest, SystemTimeHasSundayZeroAndNoMilliseconds) {
  // No zone is set here: the recorder checks system times before any local-to-UTC step, so the
  // zone cannot affect them.
  const std::string path = folder.touch("file");
  ASSERT_TRUE(set(path, {at(2009, 11, 29, 10, 20, 30, 750), at(2009, 11, 28, 0, 0, 0, 1),
                         at(2009, 11, 26, 23, 59, 59, 999)}));
  ASSERT_EQ(recorder.system_times.size(), 3u);
  // Fields in order: year, month, day of week, day, hour, minute, second, milliseconds. 2009-11-29
  // is a Sunday, so its day of week is 0. The 750, 1 and 999 ms are each stored as 0.
  const winapi::s_systemtime sunday{2009, 11, 0, 29, 10, 20, 30, 0};
  const winapi::s_systemtime saturday{2009, 11, 6, 28, 0, 0, 0, 0};
  const winapi::s_systemtime thursday{2009, 11, 4, 26, 23, 59, 59, 0};
  EXPECT_EQ(recorder.system_times[0], sunday);
  EXPECT_EQ(recorder.system_times[1], saturday);
  EXPECT_EQ(recorder.system_times[2], thursday);
}

TEST_F(UoFileTimeTest, SetterFailuresLeaveNothingOpen) {
  const DateTime fine = at(2009, 11, 26, 10, 20, 30);
  // The file does not exist, so CreateFileA fails. No CloseHandle follows, because nothing was
  // opened.
  EXPECT_FALSE(set(folder / "missing", {fine, fine, fine}));
  EXPECT_EQ(recorder.log(), std::vector<std::string>{"CreateFileA failed"});

  recorder.calls.clear();
  recorder.refuse_set_file_time = true;
  EXPECT_FALSE(set(folder.touch("file"), {fine, fine, fine}));
  // The refused SetFileTime is still logged and the handle is still closed, as the setter returns
  // through OpenFile's destructor.
  EXPECT_EQ(recorder.log(),
            (std::vector<std::string>{"CreateFileA", "SetFileTime", "CloseHandle"}));
}

// A runtime failure ends the setter at once, and the file is closed all the same; one
// raised by the closing itself still ends the setter.
TEST_F(UoFileTimeTest, RuntimeFailureClosesTheFile) {
  const DateTime fine = at(2009, 11, 26, 10, 20, 30);
  // Thrown after the real call has run, as a runtime failure raised by an external function would
  // be.
  const auto fail = [](auto&...) { throw runvex::RoutineFailed("external function failed"); };
  const struct {
    const char* what;
    std::function<void(Externals&)> inject;
  } cases[] = {
      {"setting the times", [fail](Externals& x) { after_each_call(x.SetFileTime, fail); }},
      {"closing the file", [fail](Externals& x) { after_each_call(x.CloseHandle, fail); }},
  };
  for (const auto& c : cases) {
    recorder.calls.clear();
    Externals x = recorder.wrap();
    c.inject(x);
    runvex::Ref<uo_file_time> object = runvex::create<uo_file_time>(x);
    // The failure raised by CloseHandle inside OpenFile's destructor reaches the caller, because
    // that destructor is declared noexcept(false).
    EXPECT_THROW(object->of_set_file_time(folder.touch("file"), fine, fine, fine),
                 runvex::RoutineFailed)
        << c.what;
    // The same log in both cases: a throw from SetFileTime still lets CloseHandle run while the
    // stack unwinds.
    EXPECT_EQ(recorder.log(),
              (std::vector<std::string>{"CreateFileA", "SetFileTime", "CloseHandle"}))
        << c.what;
  }
}

// What the file system holds of a file's times: the last access and last write to
// the nanosecond, and the kept creation time's text, if any.
struct HeldTimes {
  std::int64_t access_seconds = 0;
  long access_nanoseconds = 0;
  std::int64_t write_seconds = 0;
  long write_nanoseconds = 0;
  // nullopt when the file has no kept creation time.
  std::optional<std::string> kept_creation;
  friend bool operator==(const HeldTimes&, const HeldTimes&) = default;
};

HeldTimes held_times(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  HeldTimes held{info.st_atim.tv_sec, info.st_atim.tv_nsec, info.st_mtim.tv_sec,
                 info.st_mtim.tv_nsec, std::nullopt};
  char text[64];
  // Reads the extended attribute where the creation time is kept. A value longer than 64 bytes
  // makes getxattr fail, so it reads as nullopt too, just like a missing attribute.
  const ssize_t length = ::getxattr(path.c_str(), "user.runvex.creation_time", text, sizeof text);
  if (length >= 0) held.kept_creation = std::string(text, static_cast<std::size_t>(length));
  return held;
}

// A file system whose range of times starts where ext4's does, 1901-12-13 20:45:52 UTC:
// it stores that for anything earlier.
int clamp_before_1901(int fd, const struct timespec times[2]) {
  // The smallest signed 32-bit second count.
  constexpr time_t earliest = -0x8000'0000LL;
  struct timespec stored[2] = {times[0], times[1]};
  for (struct timespec& time : stored) {
    // Entries marked UTIME_OMIT are passed through unchanged. Earlier times are replaced, so the
    // stored time differs from the one asked for.
    if (time.tv_nsec != UTIME_OMIT && time.tv_sec < earliest) time = {earliest, 0};
  }
  return ::futimens(fd, stored);
}

// The setter answers as the system's setting of the times does: false when the file
// system does not keep them, and the file is left as it was.
TEST_F(UoFileTimeSetTest, SetterAnswersFalseWhenTheTimesAreNotKept) {
  using runvex::testing::SystemCalls;
  ScopedTimeZone zone("Asia/Shanghai");
  const DateTime earlier = at(2001, 2, 3, 4, 5, 6);
  const DateTime fine = at(2009, 11, 26, 10, 20, 30);
  const DateTime long_ago = at(1850, 1, 1, 12, 0, 0);
  // Each case either refuses the creation-time attribute or clamps one of the two other times, the
  // way a file system with a narrower range would.
  const struct {
    const char* what;
    void (*inject)(SystemCalls&);
    FileTimes times;
  } cases[] = {
      {"attributes refused",
       [](SystemCalls& c) {
         c.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
           errno = ENOTSUP;
           return -1;
         };
       },
       {fine, fine, fine}},
      {"last access clamped",
       [](SystemCalls& c) { c.futimens = clamp_before_1901; },
       {fine, long_ago, fine}},
      {"last write clamped",
       [](SystemCalls& c) { c.futimens = clamp_before_1901; },
       {fine, fine, long_ago}},
  };
  for (const auto& c : cases) {
    // A file with a creation time already kept shows that a failed set leaves the old attribute in
    // place rather than removing or replacing it.
    for (bool kept_before : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (kept_before ? ", creation kept before" : ""));
      const std::string path = folder.touch(std::string(c.what) + (kept_before ? " kept" : ""));
      if (kept_before) {
        ASSERT_TRUE(set(path, {earlier, earlier, earlier}));
      }
      const HeldTimes before = held_times(path);
      recorder.calls.clear();
      {
        // The injected system calls apply only inside this block. The preparatory set and both
        // held_times reads go through the real calls.
        const runvex::testing::ScopedSystemCalls injected(c.inject);
        EXPECT_FALSE(set(path, c.times));
      }
      // CreateFileA and SetFileTime both run, so the failure is reported by the system's setting
      // of times, and the file is still closed.
      EXPECT_EQ(recorder.log(),
                (std::vector<std::string>{"CreateFileA", "SetFileTime", "CloseHandle"}));
      // Compares nanoseconds and the kept creation text, so any partial write, even of a single
      // time, fails here.
      EXPECT_EQ(held_times(path), before);
    }
  }
}

// The test folder's own file system: ext4 cannot hold 1850 and the setter answers
// false, leaving the file alone; one that holds it (tmpfs, btrfs) gives it back.
TEST_F(UoFileTimeSetTest, TimeBeforeTheFileSystemsRange) {
  ScopedTimeZone zone("Asia/Shanghai");
  const DateTime fine = at(2009, 11, 26, 10, 20, 30);
  const DateTime long_ago = at(1850, 1, 1, 12, 0, 0);
  // Asks the folder's file system whether it can store this instant; the setter's expected answer
  // follows from that.
  const bool held = folder.keeps_file_time({local_instant(long_ago), 0});
  const std::string path = folder.touch("file");
  const HeldTimes before = held_times(path);
  EXPECT_EQ(set(path, {fine, long_ago, long_ago}), held);
  if (held) {
    bool answer = false;
    // Creation is compared too: 2009 is within every range, so only the 1850 values depend on the
    // file system.
    EXPECT_EQ(get(path, answer), (FileTimes{fine, long_ago, long_ago}));
    EXPECT_TRUE(answer);
  } else {
    EXPECT_EQ(held_times(path), before);
  }
}

TEST_F(UoFileTimeSetTest, ThroughTheDynamicBoundary) {
  ScopedTimeZone zone("Asia/Shanghai");
  runvex::Runtime runtime;
  std::string error;
  // Loads the library built from this code and creates the object by class name, as a script
  // caller would.
  ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  runvex::Object* object = runtime.create("uo_file_time");
  ASSERT_NE(object, nullptr);
  const std::string path = folder.touch("file");
  const DateTime creation = at(2001, 1, 1, 1, 1, 1);
  const DateTime access = at(2002, 2, 2, 2, 2, 2);
  const DateTime write = at(2003, 3, 3, 3, 3, 3);

  std::vector<runvex::Value> set_arguments{
      runvex::Value(String(path)), runvex::Value(NullableDateTime(creation)),
      runvex::Value(NullableDateTime(access)), runvex::Value(NullableDateTime(write))};
  runvex::CallResult result = runtime.call(object, "of_set_file_time", set_arguments);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<runvex::Boolean>(), true);

  // The three nulls are replaced in place by the call, which shows that the getter's reference
  // arguments come back across the boundary.
  std::vector<runvex::Value> get_arguments{
      runvex::Value(String(path)), runvex::Value(NullableDateTime()),
      runvex::Value(NullableDateTime()), runvex::Value(NullableDateTime())};
  result = runtime.call(object, "of_get_file_time", get_arguments);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<runvex::Boolean>(), true);
  EXPECT_EQ(get_arguments[2].as<NullableDateTime>(), access);
  EXPECT_EQ(get_arguments[3].as<NullableDateTime>(), write);
  EXPECT_EQ(get_arguments[1].as<NullableDateTime>(), creation);
  // The object came from the runtime, so it must be released through the runtime.
  EXPECT_TRUE(runtime.destroy(object));
}

}  // namespace
}  // namespace morvane
