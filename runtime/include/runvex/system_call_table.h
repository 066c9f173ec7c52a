// runvex/system_call_table.h: the replaceable calls behind runvex/system_calls.h.
//
// Each entry is the bare call, with the POSIX answer and errno; the functions of
// runvex/system_calls.h add the EINTR rule on top. Tests swap the table through
// runvex/testing/system_calls.h; nothing else touches it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace runvex::sys::detail {

struct SystemCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(char* path_template, int flags)> mkostemp;
  std::function<int(int fd)> close;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<off_t(int fd, off_t offset, int whence)> lseek;
  std::function<int(int fd, int command, int argument)> fcntl;
  std::function<int(int fd, int operation)> flock;
  std::function<int(const char* path, struct stat* info)> stat;
  std::function<int(const char* path, struct stat* info)> lstat;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(int dir_fd, const char* path, int flags, unsigned int mask, struct statx* info)>
      statx;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* from, const char* to)> rename_no_replace;
  std::function<int(const char* from, const char* to)> link;
  std::function<int(const char* path)> unlink;
  std::function<int(int dir_fd, const char* name, int flags)> unlinkat;
  std::function<int(const char* path, mode_t mode)> mkdir;
  std::function<int(const char* path, mode_t mode)> chmod;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, const struct timespec times[2])> futimens;
  std::function<ssize_t(const char* path, const char* name, void* value, std::size_t size)>
      getxattr;
  std::function<ssize_t(int fd, const char* name, void* value, std::size_t size)> fgetxattr;
  std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
      fsetxattr;
  std::function<int(int fd, const char* name)> fremovexattr;
  std::function<int(int dir_fd, std::vector<std::string>& names)> list_directory;
  std::function<int(std::string& path)> current_directory;
  std::function<int(std::string& name)> host_name;
};

// The real calls.
SystemCalls real_system_calls();

// The calls in use.
SystemCalls& system_call_table();

}  // namespace runvex::sys::detail
