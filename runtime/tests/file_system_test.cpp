// Windows paths on this machine: drive mapping, separators, and file_exists.
#include "runvex/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "runvex/testing/scoped_environment.h"
#include "runvex/testing/scratch_folder.h"

namespace runvex {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::write_file;

struct PathCase {
  const char* drive_c;  // RUNVEX_DRIVE_C, or nullptr for unset
  const char* path;
  const char* expected;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.path; }
};

class NativePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NativePathTest, MapsTheWindowsPath) {
  const PathCase& c = GetParam();
  ScopedEnvironment drive_c("RUNVEX_DRIVE_C", c.drive_c);
  ScopedEnvironment drive_d("RUNVEX_DRIVE_D", nullptr);
  ScopedEnvironment drive_e("RUNVEX_DRIVE_E", "");
  EXPECT_EQ(native_path(c.path), c.expected) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NativePathTest,
    ::testing::Values(
        // C: is the root unless overridden; every drive letter is.
        PathCase{nullptr, "c:\\kq.tmp", "/kq.tmp"}, PathCase{nullptr, "C:\\", "/"},
        PathCase{nullptr, "D:\\data\\x.mdf", "/data/x.mdf"},
        PathCase{nullptr, "E:\\x", "/x"},  // an empty variable does not count
        // The override, reached from either letter case, with or without its own slash.
        PathCase{"/srv/c", "c:\\kq.tmp", "/srv/c/kq.tmp"},
        PathCase{"/srv/c/", "C:\\kq.tmp", "/srv/c/kq.tmp"}, PathCase{"/srv/c", "C:", "/srv/c"},
        PathCase{"/srv/c", "C:dir\\file", "/srv/c/dir/file"},
        PathCase{"/srv/c", "C:/mixed\\seps", "/srv/c/mixed/seps"},
        PathCase{"/srv/c", "C:\\dir\\", "/srv/c/dir/"},
        // Dots resolve by text, and never above the drive's directory.
        PathCase{"/srv/c", "C:\\a\\.\\b\\..\\c", "/srv/c/a/c"},
        PathCase{"/srv/c", "C:\\..\\..\\etc\\passwd", "/srv/c/etc/passwd"},
        // POSIX paths keep their meaning; backslashes are separators there too.
        PathCase{"/srv/c", "/home/x\\zvcer446.dat", "/home/x/zvcer446.dat"},
        PathCase{"/srv/c", "/a/../b", "/a/../b"}, PathCase{"/srv/c", "rel\\a.txt", "rel/a.txt"},
        PathCase{"/srv/c", "\\tmp\\x", "/tmp/x"}, PathCase{"/srv/c", "1:\\x", "1:/x"},
        PathCase{"/srv/c", "", ""}));

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "file.dat", "x");
    std::filesystem::create_directory(dir_ / "folder");
    std::filesystem::create_symlink(dir_ / "file.dat", dir_ / "link.dat");
  }

  ScratchFolder scratch_;
  std::filesystem::path dir_ = scratch_.path();
};

TEST_F(FileExistsTest, OnlyRegularFilesExist) {
  EXPECT_EQ(file_exists((dir_ / "file.dat").string()), true);
  EXPECT_EQ(file_exists((dir_ / "link.dat").string()), true);
  EXPECT_EQ(file_exists((dir_ / "folder").string()), false);
  EXPECT_EQ(file_exists((dir_ / "missing.dat").string()), false);
  EXPECT_EQ(file_exists(std::string()), false);
  EXPECT_EQ(file_exists(std::nullopt), std::nullopt);
}

TEST_F(FileExistsTest, DrivePathsGoThroughTheDriveDirectory) {
  ScopedEnvironment drive_c("RUNVEX_DRIVE_C", dir_.c_str());
  EXPECT_EQ(file_exists(std::string("c:\\file.dat")), true);
  EXPECT_EQ(file_exists(std::string("C:\\folder\\..\\file.dat")), true);
  EXPECT_EQ(file_exists(std::string("c:\\folder")), false);
}

}  // namespace
}  // namespace runvex
