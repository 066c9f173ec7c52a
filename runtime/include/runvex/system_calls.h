// runvex/system_calls.h: the file system calls of the runtime and the platform layer.
//
// Every call that can fail goes through here, so that tests can make it fail (a refused
// open, a full disk, a short read, a file system that refuses attributes) without a
// broken machine: they replace the calls behind these functions through
// runvex/testing/system_calls.h.
//
// Error rule, once for all: a function answers what its POSIX call answers, -1 (or an
// invalid FileDescriptor) with errno set on failure. A call interrupted by a signal
// (EINTR) is made again, except close: Linux has released the descriptor by then, so
// closing again could close someone else's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace runvex::sys {

// Owns an open file descriptor and closes it when the scope ends, unless released.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and answers 0 or -1, since close may report a write that failed late.
  int close();

 private:
  int fd_ = -1;
};

FileDescriptor open(const char* path, int flags, mode_t mode = 0);
// A new file named from `path_template` (ending in XXXXXX, replaced by the name made),
// as mkostemp makes it.
FileDescriptor create_unique_file(std::string& path_template, int flags);
int close(int fd);

ssize_t read(int fd, void* buffer, std::size_t size);
// Reads until `size` bytes or the end of the file: the count, or -1.
ssize_t read_full(int fd, void* buffer, std::size_t size);
// Appends the rest of the file to `content`: 0 or -1.
int read_to_end(int fd, std::string& content);
// Writes all of `size` bytes, through short writes; a write that makes no progress
// fails with ENOSPC. Answers 0 or -1.
int write_all(int fd, const void* data, std::size_t size);
int fsync(int fd);
off_t lseek(int fd, off_t offset, int whence);
int fcntl(int fd, int command, int argument);
int flock(int fd, int operation);

int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fstat(int fd, struct stat* info);
int statx(int dir_fd, const char* path, int flags, unsigned int mask, struct statx* info);

int rename(const char* from, const char* to);
// Renames only where nothing is at `to` (EEXIST otherwise; EINVAL where the file system
// cannot tell).
int rename_no_replace(const char* from, const char* to);
int link(const char* from, const char* to);
int unlink(const char* path);
int unlinkat(int dir_fd, const char* name, int flags);
int mkdir(const char* path, mode_t mode);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
int futimens(int fd, const struct timespec times[2]);

ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size);
ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
int fremovexattr(int fd, const char* name);

// The names in the open folder `dir_fd` ("." and ".." included), in the folder's order.
int list_directory(int dir_fd, std::vector<std::string>& names);
int current_directory(std::string& path);
int host_name(std::string& name);

}  // namespace runvex::sys
