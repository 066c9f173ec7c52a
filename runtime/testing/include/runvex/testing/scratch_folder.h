// ScratchFolder: a fresh folder for one test's files, and reading and writing whole files.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace runvex::testing {

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted, for checking what was made or left behind.
inline std::vector<std::string> list_folder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder made with mkdtemp and removed with everything in it. The root defaults to
// the system's temp folder; tests that need user extended attributes pass a root on a
// file system that keeps them (some /tmp mounts do not).
class ScratchFolder {
 public:
  explicit ScratchFolder(
      const std::filesystem::path& root = std::filesystem::temp_directory_path()) {
    std::string pattern = (root / "runvex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    // A test may have taken the folder's own permissions away.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    write_file(*this / name, bytes);
    return *this / name;
  }

  std::vector<std::string> names() const { return list_folder(path_); }

  // Whether the folder's file system keeps user extended attributes.
  bool keeps_user_attributes() const {
    const std::string probe = write(".xattr-probe", "x");
    const bool kept = ::setxattr(probe.c_str(), "user.runvex.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
  }

  // Whether the folder's file system keeps `time` as a file's last-write time exactly;
  // some clamp a time outside their range to its end.
  bool keeps_file_time(const struct timespec& time) const {
    const std::string probe = write(".time-probe", "x");
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    struct stat info {};
    const bool kept = ::utimensat(AT_FDCWD, probe.c_str(), times, 0) == 0 &&
                      ::stat(probe.c_str(), &info) == 0 && info.st_mtim.tv_sec == time.tv_sec &&
                      info.st_mtim.tv_nsec == time.tv_nsec;
    std::filesystem::remove(probe);
    return kept;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace runvex::testing
