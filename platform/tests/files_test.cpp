// Files: copying safely, deleting and attributes, reading through handles, the
// directory search, and the machine's name and current directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "runvex/testing/scoped_environment.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"
#include "runvex/text.h"
#include "winapi/kernel32.h"

namespace winapi {
namespace {

using runvex::testing::read_file;
using runvex::testing::ScopedEnvironment;
using runvex::testing::ScopedSystemCalls;
using runvex::testing::ScratchFolder;
using runvex::testing::SystemCalls;
using runvex::testing::write_file;

// Byte i is (i * 7 + i / 251) & 0xFF: i = 1 gives 7, and i = 251 gives (1757 + 1) & 0xFF = 222.
// Bytes 256 apart match in the i * 7 term, but the i / 251 term moves by 1 or 2 between them. So a
// block written twice or at the wrong offset shows up as a mismatch.
std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Answers the permission bits of `path`, setuid, setgid and sticky included. If stat fails, the
// expectation reports the path and the zeroed mode 0 is answered, so the caller's check fails as
// well.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Uses lstat so the link itself is examined rather than what it points to. A missing path answers
// false.
bool is_symlink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Starts from the real calls and lets `change` replace only the ones a test wants to break, so
// every other call still reaches the system.
SystemCalls injected(const std::function<void(SystemCalls&)>& change) {
  SystemCalls calls = runvex::testing::real_system_calls();
  change(calls);
  return calls;
}

// Each test gets a fresh scratch folder holding a 100000-byte patterned source with mode 0640. The
// copy target is not created beforehand.
class CopyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = folder_ / "template.dat";
    target_ = folder_ / "copy.dat";
    write_file(source_, pattern_bytes(100'000));
    ::chmod(source_.c_str(), 0640);
  }

  ScratchFolder folder_{WINAPI_TEST_ROOT};
  std::string source_;
  std::string target_;
};

// Access is set to 1000000000 s and write to 1234567890 s plus 500 ns. The nanosecond check shows
// the write time is carried at full precision, not rounded to seconds. The folder listing shows no
// temporary file was left beside the copy.
TEST_F(CopyFileTest, CopiesBytesPermissionsAndWriteTime) {
  const struct timespec times[2] = {{1'000'000'000, 0}, {1'234'567'890, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source_.c_str(), times, 0), 0);
  ASSERT_TRUE(CopyFileA(source_, target_, false));
  EXPECT_EQ(read_file(target_), read_file(source_));
  EXPECT_EQ(mode_of(target_), 0640u);
  struct stat copy {};
  ASSERT_EQ(::stat(target_.c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, 1'234'567'890);
  EXPECT_EQ(copy.st_mtim.tv_nsec, 500);
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"copy.dat", "template.dat"}));
}

// With fail_if_exists set, an existing target is refused with ERROR_FILE_EXISTS and its bytes are
// left alone. The same call without the flag then overwrites it.
TEST_F(CopyFileTest, FailIfExistsKeepsTheTarget) {
  write_file(target_, "old");
  EXPECT_FALSE(CopyFileA(source_, target_, true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_file(target_), "old");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"copy.dat", "template.dat"}));

  EXPECT_TRUE(CopyFileA(source_, target_, false));
  EXPECT_EQ(read_file(target_), read_file(source_));
}

TEST_F(CopyFileTest, FailIfExistsCopiesWhenTheTargetIsAbsent) {
  EXPECT_TRUE(CopyFileA(source_, target_, true));
  EXPECT_EQ(read_file(target_), read_file(source_));
}

// A link planted where the copy goes must not redirect the write elsewhere.
TEST_F(CopyFileTest, LinkAtTheTargetIsReplacedNotFollowed) {
  const std::string victim = folder_ / "victim.txt";
  write_file(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), target_.c_str()), 0);
  ASSERT_TRUE(CopyFileA(source_, target_, false));
  // The victim still reads "precious", so nothing was written through the link. The target path
  // now holds a regular file with the copied bytes.
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_FALSE(is_symlink(target_));
  EXPECT_EQ(read_file(target_), read_file(source_));
}

// The link points at a file that does not exist yet; following it would create that file. Both
// with and without fail_if_exists, the file it names must never appear.
TEST_F(CopyFileTest, DanglingLinkAtTheTargetCreatesNothingWhereItPoints) {
  const std::string elsewhere = folder_ / "elsewhere.dat";
  ASSERT_EQ(::symlink(elsewhere.c_str(), target_.c_str()), 0);
  ASSERT_TRUE(CopyFileA(source_, target_, false));
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_FALSE(is_symlink(target_));
  // With fail_if_exists the link counts as an existing target.
  ASSERT_TRUE(DeleteFileA(target_));
  ASSERT_EQ(::symlink(elsewhere.c_str(), target_.c_str()), 0);
  EXPECT_FALSE(CopyFileA(source_, target_, true));
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_F(CopyFileTest, RefusesWhatWindowsRefuses) {
  std::filesystem::create_directory(folder_ / "folder");
  const std::string read_only = folder_ / "read_only.dat";
  write_file(read_only, "kept");
  ::chmod(read_only.c_str(), 0444);
  const std::string pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Each row is a source, a target and the error the copy must leave. A fifo source must fail at
  // once instead of blocking on open. Directories are refused at either end. A read-only target is
  // refused. Copying a file onto itself counts as a sharing violation.
  const struct {
    std::string from;
    std::string to;
    std::uint32_t error;
  } cases[] = {
      {pipe, target_, ERROR_ACCESS_DENIED},  // refused, not waited on
      {folder_ / "missing.dat", target_, ERROR_FILE_NOT_FOUND},
      {folder_ / "no/such.dat", target_, ERROR_PATH_NOT_FOUND},
      {source_, folder_ / "no/such.dat", ERROR_PATH_NOT_FOUND},
      {source_, folder_ / "folder", ERROR_ACCESS_DENIED},
      {folder_ / "folder", target_, ERROR_ACCESS_DENIED},
      {source_, read_only, ERROR_ACCESS_DENIED},
      {source_, source_, ERROR_SHARING_VIOLATION},
  };
  // SCOPED_TRACE puts the source and target into any failure message, so a broken row can be told
  // from the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_FALSE(CopyFileA(c.from, c.to, false));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(read_file(read_only), "kept");
  EXPECT_EQ(read_file(source_), pattern_bytes(100'000));
  // An absent source string (std::nullopt) is a parameter error, not a missing file.
  EXPECT_FALSE(CopyFileA(std::nullopt, target_, false));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The listing has no "copy.dat", so no refused case left a target or a temporary file behind.
  EXPECT_EQ(folder_.names(),
            (std::vector<std::string>{"folder", "pipe", "read_only.dat", "template.dat"}));
}

// A copy that cannot be finished leaves neither a partial file nor a changed target.
struct CopyFailure {
  // A named injection that makes one copy fail, with the error it must report. PrintTo makes gtest
  // print the name instead of the struct's bytes.
  const char* name;
  std::function<void(SystemCalls&)> inject;
  std::uint32_t error;
  friend void PrintTo(const CopyFailure& failure, std::ostream* out) { *out << failure.name; }
};

// Inherits CopyFileTest's SetUp, so every parameter starts from the same 100000-byte source.
class FailedCopyTest : public CopyFileTest, public ::testing::WithParamInterface<CopyFailure> {};

// The inner scope ends the injected calls before the folder is listed, so the listing runs against
// the real system.
TEST_P(FailedCopyTest, LeavesNoPartialFile) {
  {
    ScopedSystemCalls calls(injected(GetParam().inject));
    EXPECT_FALSE(CopyFileA(source_, target_, false));
    EXPECT_EQ(GetLastError(), GetParam().error);
  }
  // Only the source is left: the partial target, and any temporary file the copy made, are gone.
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"template.dat"});
}

// With a target already present, a failed copy must leave its old bytes in place rather than a
// truncated or half-written file.
TEST_P(FailedCopyTest, LeavesTheOldTargetAsItWas) {
  write_file(target_, "old contents");
  {
    ScopedSystemCalls calls(injected(GetParam().inject));
    EXPECT_FALSE(CopyFileA(source_, target_, false));
  }
  EXPECT_EQ(read_file(target_), "old contents");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"copy.dat", "template.dat"}));
}

// Each value names a failure and the Windows error it must map to. The last lambda turns each
// value's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Injected, FailedCopyTest,
    ::testing::Values(CopyFailure{"DiskFullWhileWriting",
                                  [](SystemCalls& calls) {
                                    // The counter is held by shared_ptr so every copy of the
                                    // std::function shares one total. A write fails with ENOSPC as
                                    // soon as the running total would pass 40000 bytes, partway
                                    // into the 100000-byte source. For example, after 32768
                                    // accepted bytes a second 32768-byte write would make 65536
                                    // and fails. Rejected writes never reach the real call.
                                    auto written = std::make_shared<std::size_t>(0);
                                    auto real = calls.write;
                                    calls.write = [=](int fd, const void* data,
                                                      std::size_t size) -> ssize_t {
                                      if (*written + size > 40'000) {
                                        errno = ENOSPC;
                                        return -1;
                                      }
                                      *written += size;
                                      return real(fd, data, size);
                                    };
                                  },
                                  ERROR_DISK_FULL},
                      CopyFailure{"DiskFullAtFlush",
                                  [](SystemCalls& calls) {
                                    // Every write succeeds but the flush reports ENOSPC. The copy
                                    // must treat a failed fsync as a full disk rather than report
                                    // success.
                                    calls.fsync = [](int) {
                                      errno = ENOSPC;
                                      return -1;
                                    };
                                  },
                                  ERROR_DISK_FULL},
                      CopyFailure{"ReadErrorHalfWay",
                                  [](SystemCalls& calls) {
                                    // Only the first read reaches the file; each later read fails
                                    // with EIO, so the copy breaks off after at most one block.
                                    auto reads = std::make_shared<int>(0);
                                    auto real = calls.read;
                                    calls.read = [=](int fd, void* data,
                                                     std::size_t size) -> ssize_t {
                                      if (++*reads > 1) {
                                        errno = EIO;
                                        return -1;
                                      }
                                      return real(fd, data, size);
                                    };
                                  },
                                  ERROR_IO_DEVICE},
                      CopyFailure{"SourceEndsEarly",
                                  [](SystemCalls& calls) {
                                    // The reads report end of file after 50000 bytes although the
                                    // file holds 100000. The expected ERROR_IO_DEVICE shows a
                                    // source ending early must be reported, not copied short.
                                    auto delivered = std::make_shared<std::size_t>(0);
                                    auto real = calls.read;
                                    calls.read = [=](int fd, void* data,
                                                     std::size_t size) -> ssize_t {
                                      // The count still allowed caps each real read, so no read
                                      // hands over bytes past the 50000 mark; once it reaches 0
                                      // every read answers 0.
                                      const std::size_t left = 50'000 - *delivered;
                                      if (left == 0) return 0;
                                      const ssize_t got = real(fd, data, std::min(size, left));
                                      if (got > 0) *delivered += static_cast<std::size_t>(got);
                                      return got;
                                    };
                                  },
                                  ERROR_IO_DEVICE},
                      CopyFailure{"SourceUnreadable",
                                  [](SystemCalls& calls) {
                                    // Opens without O_CREAT, as for the source, are refused with
                                    // EACCES; opens that create pass through.
                                    auto real = calls.open;
                                    calls.open = [=](const char* path, int flags, mode_t mode) {
                                      if ((flags & O_CREAT) == 0) {
                                        errno = EACCES;
                                        return -1;
                                      }
                                      return real(path, flags, mode);
                                    };
                                  },
                                  ERROR_ACCESS_DENIED},
                      CopyFailure{"FolderNotWritable",
                                  [](SystemCalls& calls) {
                                    // Refuses both routes to a new file in the folder, an open
                                    // with O_CREAT and mkostemp, so neither a direct target nor a
                                    // temporary one can be made.
                                    auto real = calls.open;
                                    calls.open = [=](const char* path, int flags, mode_t mode) {
                                      if ((flags & O_CREAT) != 0) {
                                        errno = EACCES;
                                        return -1;
                                      }
                                      return real(path, flags, mode);
                                    };
                                    calls.mkostemp = [](char*, int) {
                                      errno = EACCES;
                                      return -1;
                                    };
                                  },
                                  ERROR_ACCESS_DENIED}),
    [](const ::testing::TestParamInfo<CopyFailure>& param_info) { return param_info.param.name; });

// The installer's temporary copy: "c:\kq.tmp" checked, cleared, deleted and copied.
TEST(TemporaryCopyTest, DrivePathRoundTrip) {
  // RUNVEX_DRIVE_C maps drive "c:" to the scratch folder, so "c:\kq.tmp" names the folder's
  // "kq.tmp".
  ScratchFolder folder{WINAPI_TEST_ROOT};
  ScopedEnvironment drive_c("RUNVEX_DRIVE_C", folder.path().c_str());
  const std::string temporary = "c:\\kq.tmp";
  write_file(folder / "zvcer446.dat", "backup");
  write_file(folder / "kq.tmp", "stale");
  ::chmod((folder / "kq.tmp").c_str(), 0444);

  // Mode 0444 makes the stale file read-only, and deletion through the drive path must be refused.
  EXPECT_FALSE(DeleteFileA(temporary));  // read-only, as a copy from a CD would be
  // Attributes 0 clear read-only, after which the same delete succeeds.
  EXPECT_TRUE(SetFileAttributesA(temporary, 0));
  EXPECT_TRUE(DeleteFileA(temporary));
  // The source is a POSIX folder path joined to its name with a backslash, and the target a drive
  // path.
  EXPECT_TRUE(CopyFileA(folder.path().string() + "\\zvcer446.dat", temporary, false));
  EXPECT_EQ(read_file(folder / "kq.tmp"), "backup");
}

// Each test gets a fresh scratch folder.
class AttributesTest : public ::testing::Test {
 protected:
  ScratchFolder folder_{WINAPI_TEST_ROOT};
};

// READONLY removes every write bit, 0664 becoming 0444. NORMAL then gives back only the owner's,
// so the result is 0644, not the earlier 0664.
TEST_F(AttributesTest, ReadOnlyRefusesDeletionUntilCleared) {
  const std::string file = folder_ / "file.dat";
  write_file(file, "x");
  ::chmod(file.c_str(), 0664);
  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(mode_of(file), 0444u);
  EXPECT_FALSE(DeleteFileA(file));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::exists(file));

  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(mode_of(file), 0644u);
  EXPECT_TRUE(DeleteFileA(file));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Clearing attributes on a file that is already writable adds no bits: 0600 stays 0600.
TEST_F(AttributesTest, ClearingAWritableFileChangesNothing) {
  const std::string file = folder_ / "file.dat";
  write_file(file, "x");
  ::chmod(file.c_str(), 0600);
  EXPECT_TRUE(SetFileAttributesA(file, 0));
  EXPECT_EQ(mode_of(file), 0600u);
}

// Deleting a symbolic link removes the link only; the file it points to keeps its bytes.
TEST_F(AttributesTest, DeleteRemovesALinkNotItsTarget) {
  const std::string file = folder_ / "file.dat";
  const std::string link = folder_ / "link.dat";
  write_file(file, "x");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  EXPECT_TRUE(DeleteFileA(link));
  EXPECT_FALSE(is_symlink(link));
  EXPECT_EQ(read_file(file), "x");
}

// Attributes set through a link do not reach its target: the target stays 0444 after attributes 0.
TEST_F(AttributesTest, ALinkIsNotFollowed) {
  const std::string file = folder_ / "file.dat";
  const std::string link = folder_ / "link.dat";
  write_file(file, "x");
  ::chmod(file.c_str(), 0444);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  EXPECT_TRUE(SetFileAttributesA(link, 0));
  EXPECT_EQ(mode_of(file), 0444u);
}

// A backslash in the name works as a separator, so "no\such.dat" sits in a missing folder and
// gives ERROR_PATH_NOT_FOUND. A folder passed to DeleteFileA is refused with ERROR_ACCESS_DENIED.
TEST_F(AttributesTest, FailuresSayWhy) {
  std::filesystem::create_directory(folder_ / "folder");
  EXPECT_FALSE(DeleteFileA(folder_ / "missing.dat"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(folder_ / "no\\such.dat"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(folder_ / "folder"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFileAttributesA(folder_ / "missing.dat", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A second create of the same folder fails with ERROR_ALREADY_EXISTS. A missing parent gives
// ERROR_PATH_NOT_FOUND.
TEST_F(AttributesTest, CreateDirectory) {
  const std::string made = folder_ / "made";
  EXPECT_TRUE(CreateDirectoryA(made, nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_FALSE(CreateDirectoryA(made, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(folder_ / "no\\such", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

class HandleTest : public ::testing::Test {
 protected:
  // Opens an existing file for reading, sharing reads, with no attributes. Answers the handle or
  // INVALID_HANDLE_VALUE.
  std::int32_t open_for_reading(const std::string& path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  }

  ScratchFolder folder_{WINAPI_TEST_ROOT};
};

// The file digest reads 32768 bytes at a time until a read brings none.
TEST_F(HandleTest, ReadsInBlocksUntilTheEnd) {
  // 32769 bytes: one byte more than a block, so the reads bring 32768, then 1, then 0 bytes at the
  // end.
  const std::string file = folder_ / "data.bin";
  const std::string bytes = pattern_bytes(32'769);
  write_file(file, bytes);
  const std::int32_t handle = open_for_reading(file);
  ASSERT_GE(handle, 1);

  std::string seen;
  std::vector<std::int32_t> counts;
  for (int i = 0; i < 3; ++i) {
    // Each read gets a fresh space-filled buffer of a full block. The count starts at -5 so a read
    // that failed to set it would show.
    runvex::Blob buffer(std::vector<std::uint8_t>(32'768, ' '));
    runvex::Long count = -5;
    ASSERT_TRUE(ReadFile(handle, buffer, 32'768, count, 0));
    counts.push_back(*count);
    seen.append(buffer->begin(), buffer->begin() + *count);
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{32'768, 1, 0}));
  EXPECT_EQ(seen, bytes);
  EXPECT_TRUE(CloseHandle(handle));

  // After closing, the handle is gone: closing it again and reading from it both answer
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  runvex::Blob buffer;
  runvex::Long count;
  EXPECT_FALSE(ReadFile(handle, buffer, 16, count, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HandleTest, ShortReadsAreJoinedAndErrorsReported) {
  const std::string file = folder_ / "data.bin";
  write_file(file, pattern_bytes(40'000));
  const std::int32_t handle = open_for_reading(file);
  ASSERT_GE(handle, 1);
  // Each real read is capped at 1000 bytes, and the 21st read fails. The first 16000-byte ReadFile
  // needs 16 reads and must join them into one full result.
  auto reads = std::make_shared<int>(0);
  ScopedSystemCalls calls(injected([&](SystemCalls& c) {
    auto real = c.read;
    c.read = [=](int fd, void* data, std::size_t size) -> ssize_t {
      if (++*reads > 20) {
        errno = EIO;
        return -1;
      }
      return real(fd, data, std::min<std::size_t>(size, 1000));
    };
  }));
  runvex::Blob buffer(std::vector<std::uint8_t>(32'768));
  runvex::Long count;
  ASSERT_TRUE(ReadFile(handle, buffer, 16'000, count, 0));
  EXPECT_EQ(count, 16'000);
  EXPECT_EQ(std::string(buffer->begin(), buffer->begin() + 16'000), pattern_bytes(16'000));
  EXPECT_FALSE(ReadFile(handle, buffer, 16'000, count, 0));  // EIO on the fifth read
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  // A failed ReadFile sets the count to 0 even though four reads of its own had brought bytes.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(HandleTest, ReadGrowsASmallBuffer) {
  const std::string file = folder_ / "data.bin";
  write_file(file, "abcdef");
  const std::int32_t handle = open_for_reading(file);
  // A null buffer is grown to hold what is read, so after reading 4 bytes it holds exactly those
  // 4.
  runvex::Blob buffer;  // null
  runvex::Long count;
  ASSERT_TRUE(ReadFile(handle, buffer, 4, count, 0));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(*buffer, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
  // A nonzero last argument asks for an overlapped read, which is refused with
  // ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(ReadFile(handle, buffer, 4, count, 1));  // overlapped
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(handle);
}

TEST_F(HandleTest, OpenFailuresSayWhy) {
  std::filesystem::create_directory(folder_ / "folder");
  const std::string read_only = folder_ / "read_only.dat";
  write_file(read_only, "x");
  ::chmod(read_only.c_str(), 0444);
  // Each row is a path, an access, a disposition and the error the open must leave. Writing a
  // read-only file is refused, CREATE_NEW on an existing file fails, and disposition 9 is not a
  // valid one.
  const struct {
    std::string path;
    std::uint32_t access;
    std::uint32_t disposition;
    std::uint32_t error;
  } cases[] = {
      {folder_ / "missing.dat", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {folder_ / "no/such.dat", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {folder_ / "folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {read_only, GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {read_only, GENERIC_READ, CREATE_NEW, ERROR_FILE_EXISTS},
      {read_only, GENERIC_READ, 9, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CreateFileA(c.path, c.access, 0, nullptr, c.disposition, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  const std::int32_t handle = open_for_reading(read_only);
  EXPECT_GE(handle, 1);  // reading a read-only file is fine
  CloseHandle(handle);

  // With every open refused by the system, EACCES must come back as ERROR_ACCESS_DENIED even for a
  // file that could be read.
  ScopedSystemCalls calls(injected([](SystemCalls& c) {
    c.open = [](const char*, int, mode_t) {
      errno = EACCES;
      return -1;
    };
  }));
  EXPECT_EQ(open_for_reading(read_only), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(HandleTest, DispositionsCreateAndTruncate) {
  const std::string file = folder_ / "file.dat";
  // OPEN_ALWAYS creating a new file leaves ERROR_SUCCESS as the last error.
  std::int32_t handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, 0);
  ASSERT_GE(handle, 1);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(handle);

  write_file(file, "contents");
  // OPEN_ALWAYS on an existing file leaves ERROR_ALREADY_EXISTS and keeps its contents.
  handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, 0);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(handle);
  EXPECT_EQ(read_file(file), "contents");

  // A write-only handle does not read.
  handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, 0);
  ASSERT_GE(handle, 1);
  runvex::Blob buffer;
  runvex::Long count;
  EXPECT_FALSE(ReadFile(handle, buffer, 4, count, 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(handle);
  // TRUNCATE_EXISTING emptied the file when it was opened.
  EXPECT_EQ(read_file(file), "");

  const std::string made = folder_ / "made.dat";
  // FILE_ATTRIBUTE_READONLY on a new file gives mode 0444, yet the handle opened for writing is
  // still granted.
  handle = CreateFileA(made, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, 0);
  ASSERT_GE(handle, 1);
  CloseHandle(handle);
  EXPECT_EQ(mode_of(made), 0444u);
}

// The pointer moves to 7, back 3 to 4, then 2 back from the end of the 10 bytes to 8.
TEST_F(HandleTest, FilePointerMovesTheNextRead) {
  const std::string file = folder_ / "data.bin";
  write_file(file, "0123456789");
  const std::int32_t handle = open_for_reading(file);
  EXPECT_EQ(SetFilePointer(handle, 7, nullptr, FILE_BEGIN), 7u);
  EXPECT_EQ(SetFilePointer(handle, -3, nullptr, FILE_CURRENT), 4u);
  // A high half of -1 with low half -2 forms the 64-bit distance 0xFFFFFFFFFFFFFFFE, that is -2.
  // On return the high half holds the result's high half, 0.
  std::int32_t high = -1;  // with the high half, -2 is the 64-bit distance
  EXPECT_EQ(SetFilePointer(handle, -2, &high, FILE_END), 8u);
  EXPECT_EQ(high, 0);
  // 8 - 20 would be negative: the move is refused with ERROR_NEGATIVE_SEEK and the pointer stays
  // at 8, as the later read of "89" shows.
  EXPECT_EQ(SetFilePointer(handle, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

  runvex::Blob buffer;
  runvex::Long count;
  ASSERT_TRUE(ReadFile(handle, buffer, 10, count, 0));
  EXPECT_EQ(std::string(buffer->begin(), buffer->begin() + *count), "89");
  CloseHandle(handle);
}

// Fixture names differ in case ("A.dat") and in extension. "readme" has none, and "sub.dat" is a
// folder that matches like a file.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(folder_ / "b.dat", "bb");
    write_file(folder_ / "A.dat", "a");
    write_file(folder_ / "c.txt", "ccc");
    write_file(folder_ / "readme", "r");
    std::filesystem::create_directory(folder_ / "sub.dat");
  }

  // The name found for a pattern, or "" when the search fails.
  std::string first(const std::string& pattern) {
    // Each search handle is closed before answering, so no test leaves one open.
    s_win32_find_data data;
    const std::uint32_t handle = FindFirstFileA(pattern, data);
    if (handle == INVALID_FIND_HANDLE) return "";
    EXPECT_TRUE(FindClose(handle));
    return data.file_name;
  }

  ScratchFolder folder_{WINAPI_TEST_ROOT};
};

// "*.DAT" matching "A.dat" shows patterns ignore case. "A.dat" sorting before "b.dat" shows the
// order ignores case too.
TEST_F(FindFileTest, WildcardInTheLastComponent) {
  const std::string base = folder_.path().string() + "\\";
  EXPECT_EQ(first(base + "*.dat"), "A.dat");  // name order without regard to case
  EXPECT_EQ(first(base + "*.DAT"), "A.dat");
  EXPECT_EQ(first(base + "b*"), "b.dat");
  EXPECT_EQ(first(base + "?.txt"), "c.txt");
  EXPECT_EQ(first(base + "read*.*"), "readme");  // ".*" also matches no extension
  EXPECT_EQ(first(base + "sub.*"), "sub.dat");
  EXPECT_EQ(first(base + "c.txt"), "c.txt");
}

TEST_F(FindFileTest, WildcardsCountCharactersAndBacktrack) {
  write_file(folder_ / "\xE4\xB8\xAD\xE6\x96\x87.log", "");  // two Chinese characters
  write_file(folder_ / "aXbXbc.log", "");
  EXPECT_EQ(first(folder_ / "??.log"), "\xE4\xB8\xAD\xE6\x96\x87.log");
  EXPECT_EQ(first(folder_ / "?.log"), "");
  // In "aXbXbc" the first "b" is followed by "X", not "c", so the match must backtrack and let the
  // "*" take more before "b*c" fits.
  EXPECT_EQ(first(folder_ / "a*b*c.log"), "aXbXbc.log");
  EXPECT_EQ(first(folder_ / "a*bc*.log"), "aXbXbc.log");
  EXPECT_EQ(first(folder_ / "a*b*d.log"), "");
  // As on Windows, "*" also matches the folder's own entry, which sorts first.
  EXPECT_EQ(first(folder_ / "*"), ".");
}

// In a name that is not well-formed UTF-8, ? stands for one character as
// string_length_chars counts them: each byte that starts no well-formed sequence is one.
TEST_F(FindFileTest, QuestionMarkIsOneCharacterAsTheRuntimeCountsThem) {
  // Each row is a name that is not well-formed UTF-8 (except the four-byte one), a pattern with
  // one "?" per counted character, and a pattern that miscounts. The last row shows a well-formed
  // four-byte sequence counts as one character.
  const struct {
    const char* label;
    std::string name;
    std::string matches;
    std::string does_not_match;
  } cases[] = {
      {"overlong",
       "a\xE0\x80\x80"
       "b",
       "a???b", "a?b"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       "a???b", "a?b"},
      {"stray_continuations",
       "a\x80\x80"
       "b",
       "a??b", "a?b"},
      {"cut_off",
       "a\xE4\xB8"
       "b",
       "a??b", "a?b"},
      {"four_byte",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b", "a????b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each name gets its own folder, so a pattern can only match that one name or the folder's own
    // entries.
    const std::string folder = folder_ / c.label;
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    write_file(folder + "/" + c.name, "");
    // The runtime's own count must equal the number of "?" that match, tying the search to
    // string_length_chars.
    EXPECT_EQ(runvex::string_length_chars(c.name), static_cast<std::int32_t>(c.matches.size()));
    EXPECT_EQ(first(folder + "/" + c.matches), c.name);
    EXPECT_EQ(first(folder + "/" + c.does_not_match), "");
    EXPECT_EQ(first(folder + "/a*b"), c.name);
  }
}

TEST_F(FindFileTest, ReportsTheEntry) {
  // Access is set to 1500000000 s, write to 1600000000 s plus 250000000 ns (2500000 ticks of 100
  // ns).
  const struct timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 250'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / "c.txt").c_str(), times, 0), 0);
  s_win32_find_data data;
  const std::uint32_t handle = FindFirstFileA(folder_ / "*.txt", data);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  EXPECT_EQ(data.file_name, "c.txt");
  // A plain file with no special mode is reported as FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(data.file_attributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(data.file_size_high, 0u);
  EXPECT_EQ(data.file_size_low, 3u);
  // 100 ns units since 1601: (seconds + 11644473600) * 10^7 + 2500000.
  const std::uint64_t write = (1'600'000'000ull + 11'644'473'600ull) * 10'000'000ull + 2'500'000;
  EXPECT_EQ(data.last_write_time, (s_filetime{static_cast<std::uint32_t>(write),
                                              static_cast<std::uint32_t>(write >> 32)}));
  const std::uint64_t access = (1'500'000'000ull + 11'644'473'600ull) * 10'000'000ull;
  EXPECT_EQ(data.last_access_time, (s_filetime{static_cast<std::uint32_t>(access),
                                               static_cast<std::uint32_t>(access >> 32)}));
  // Only a nonzero creation time is required, since where it comes from depends on the file
  // system.
  EXPECT_NE(data.creation_time, s_filetime{});
  EXPECT_TRUE(FindClose(handle));
  // A closed search handle cannot be closed again.
  EXPECT_FALSE(FindClose(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  ASSERT_NE(FindFirstFileA(folder_ / "sub.dat", data), INVALID_FIND_HANDLE);
  EXPECT_EQ(data.file_attributes, FILE_ATTRIBUTE_DIRECTORY);
}

// Neither a pattern that matches nothing nor a missing name changes the find data.
TEST_F(FindFileTest, NothingFound) {
  s_win32_find_data data;
  data.file_name = "untouched";
  EXPECT_EQ(FindFirstFileA(folder_ / "*.zip", data), INVALID_FIND_HANDLE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(folder_ / "missing.dat", data), INVALID_FIND_HANDLE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder before the wildcard gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileA(folder_ / "no\\*.dat", data), INVALID_FIND_HANDLE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(data.file_name, "untouched");
}

// A drive path is searched in the folder RUNVEX_DRIVE_C names.
TEST_F(FindFileTest, DrivePath) {
  ScopedEnvironment drive_c("RUNVEX_DRIVE_C", folder_.path().c_str());
  EXPECT_EQ(first("c:\\*.txt"), "c.txt");
}

// On success the size comes back as the name's length without its zero byte.
TEST(MachineTest, ComputerNameFillsTheBuffer) {
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  runvex::String buffer = std::string(250, ' ');
  runvex::ULong size = 250;
  EXPECT_TRUE(GetComputerNameA(buffer, size));
  EXPECT_EQ(buffer, std::string(host));
  EXPECT_EQ(size, std::strlen(host));

  buffer = std::string(250, ' ');
  // A size too small is refused with ERROR_BUFFER_OVERFLOW. The size comes back as the length plus
  // one, and the buffer keeps its spaces.
  size = 1;
  EXPECT_FALSE(GetComputerNameA(buffer, size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, std::strlen(host) + 1);
  EXPECT_EQ(buffer, std::string(250, ' '));
}

// On success the answer is the path's length. When the buffer is too small it is the length plus
// one, and the buffer is left unchanged.
TEST(MachineTest, CurrentDirectoryIsThePosixPath) {
  const std::string current = std::filesystem::current_path().string();
  runvex::String buffer = std::string(1024, ' ');
  EXPECT_EQ(GetCurrentDirectoryA(1024, buffer), current.size());
  EXPECT_EQ(buffer, current);

  buffer = std::string(4, ' ');
  EXPECT_EQ(GetCurrentDirectoryA(1, buffer), current.size() + 1);
  EXPECT_EQ(buffer, std::string(4, ' '));
}

}  // namespace
}  // namespace winapi
