// The file system calls behind one seam: the real calls, the table in use, and the
// EINTR rule.
#include "runvex/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "runvex/system_call_table.h"

namespace runvex::sys {

namespace {

// The table is looked up on every call, so entries replaced in it apply to each later call.
const detail::SystemCalls& calls() { return detail::system_call_table(); }

// Makes `call` again while a signal interrupts it.
template <class Call>
auto retrying(Call call) {
  // Only a -1 result with errno EINTR is repeated; any other result, failures included, is
  // returned as it is.
  for (;;) {
    const auto answer = call();
    if (answer != -1 || errno != EINTR) return answer;
  }
}

// closedir also closes the descriptor the stream was opened on.
struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

namespace detail {

// Each entry passes its arguments straight to the matching system call.
SystemCalls real_system_calls() {
  SystemCalls c;
  c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  c.mkostemp = [](char* path_template, int flags) { return ::mkostemp(path_template, flags); };
  c.close = [](int fd) { return ::close(fd); };
  c.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  c.write = [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); };
  c.fsync = [](int fd) { return ::fsync(fd); };
  c.lseek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); };
  c.fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); };
  c.flock = [](int fd, int operation) { return ::flock(fd, operation); };
  c.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
  c.lstat = [](const char* path, struct stat* info) { return ::lstat(path, info); };
  c.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  c.statx = [](int dir_fd, const char* path, int flags, unsigned int mask, struct statx* info) {
    return ::statx(dir_fd, path, flags, mask, info);
  };
  c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  // RENAME_NOREPLACE makes the rename fail rather than replace an existing target.
  c.rename_no_replace = [](const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  };
  c.link = [](const char* from, const char* to) { return ::link(from, to); };
  c.unlink = [](const char* path) { return ::unlink(path); };
  c.unlinkat = [](int dir_fd, const char* name, int flags) {
    return ::unlinkat(dir_fd, name, flags);
  };
  c.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
  c.chmod = [](const char* path, mode_t mode) { return ::chmod(path, mode); };
  c.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  c.futimens = [](int fd, const struct timespec times[2]) { return ::futimens(fd, times); };
  c.getxattr = [](const char* path, const char* name, void* value, std::size_t size) {
    return ::getxattr(path, name, value, size);
  };
  c.fgetxattr = [](int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
  };
  c.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
  };
  c.fremovexattr = [](int fd, const char* name) { return ::fremovexattr(fd, name); };
  c.list_directory = [](int dir_fd, std::vector<std::string>& names) {
    // A stream of its own, so that closing it leaves `dir_fd` open.
    const int stream_fd = ::dup(dir_fd);
    if (stream_fd < 0) return -1;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(stream_fd));
    // A stream that failed to open does not own `stream_fd`, so it is closed here, with errno
    // restored after close.
    if (!directory) {
      const int error = errno;
      ::close(stream_fd);
      errno = error;
      return -1;
    }
    ::rewinddir(directory.get());
    names.clear();
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared first.
    errno = 0;
    while (const struct dirent* entry = ::readdir(directory.get()))
      names.emplace_back(entry->d_name);
    return errno == 0 ? 0 : -1;
  };
  c.current_directory = [](std::string& path) {
    // getcwd with a null buffer and size 0 allocates one as large as the path needs, which free
    // releases.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current) return -1;
    path = current.get();
    return 0;
  };
  c.host_name = [](std::string& name) {
    char buffer[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed buffer is passed, so the name stays terminated even if
    // gethostname truncates it.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return -1;
    name = buffer;
    return 0;
  };
  return c;
}

SystemCalls& system_call_table() {
  // Built once on first use; the mutable reference lets the entries be replaced.
  static SystemCalls table = real_system_calls();
  return table;
}

}  // namespace detail

FileDescriptor::~FileDescriptor() {
  // Closed through the table; a negative number means nothing is held, and the result is ignored.
  if (fd_ >= 0) sys::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held is closed before the other's is taken; a self-move changes nothing.
    if (fd_ >= 0) sys::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

// release clears `fd_` before the close, so the number is never closed twice, even if close fails;
// with nothing held it returns 0.
int FileDescriptor::close() { return fd_ >= 0 ? sys::close(release()) : 0; }

FileDescriptor open(const char* path, int flags, mode_t mode) {
  return FileDescriptor(retrying([&] { return calls().open(path, flags, mode); }));
}

FileDescriptor create_unique_file(std::string& path_template, int flags) {
  // mkostemp leaves its template changed even when it fails; each try starts afresh.
  const std::string pattern = path_template;
  return FileDescriptor(retrying([&] {
    path_template = pattern;
    return calls().mkostemp(path_template.data(), flags);
  }));
}

// Unlike the other calls, close is made only once: on Linux the descriptor is released even when
// close reports EINTR, so a second call could close a number already reused.
int close(int fd) { return calls().close(fd); }

ssize_t read(int fd, void* buffer, std::size_t size) {
  return retrying([&] { return calls().read(fd, buffer, size); });
}

// Stops short of `size` only at end of file: asking for 10 bytes with 6 left returns 6; any error
// returns -1 and drops the count already read.
ssize_t read_full(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = sys::read(fd, bytes + done, size - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Appends to `content` without clearing it; on a failed read the bytes read so far stay appended.
int read_to_end(int fd, std::string& content) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = sys::read(fd, buffer, sizeof buffer);
    if (got < 0) return -1;
    if (got == 0) return 0;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

// A partial write moves on past the bytes written; a write that writes nothing is reported as
// ENOSPC, so the loop cannot spin.
int write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = retrying([&] { return calls().write(fd, bytes, size); });
    if (written < 0) return -1;
    if (written == 0) {
      errno = ENOSPC;
      return -1;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int fsync(int fd) {
  return retrying([&] { return calls().fsync(fd); });
}

off_t lseek(int fd, off_t offset, int whence) {
  return retrying([&] { return calls().lseek(fd, offset, whence); });
}

int fcntl(int fd, int command, int argument) {
  return retrying([&] { return calls().fcntl(fd, command, argument); });
}

int flock(int fd, int operation) {
  return retrying([&] { return calls().flock(fd, operation); });
}

int stat(const char* path, struct stat* info) {
  return retrying([&] { return calls().stat(path, info); });
}

int lstat(const char* path, struct stat* info) {
  return retrying([&] { return calls().lstat(path, info); });
}

int fstat(int fd, struct stat* info) {
  return retrying([&] { return calls().fstat(fd, info); });
}

int statx(int dir_fd, const char* path, int flags, unsigned int mask, struct statx* info) {
  return retrying([&] { return calls().statx(dir_fd, path, flags, mask, info); });
}

int rename(const char* from, const char* to) {
  return retrying([&] { return calls().rename(from, to); });
}

int rename_no_replace(const char* from, const char* to) {
  return retrying([&] { return calls().rename_no_replace(from, to); });
}

int link(const char* from, const char* to) {
  return retrying([&] { return calls().link(from, to); });
}

int unlink(const char* path) {
  return retrying([&] { return calls().unlink(path); });
}

int unlinkat(int dir_fd, const char* name, int flags) {
  return retrying([&] { return calls().unlinkat(dir_fd, name, flags); });
}

int mkdir(const char* path, mode_t mode) {
  return retrying([&] { return calls().mkdir(path, mode); });
}

int chmod(const char* path, mode_t mode) {
  return retrying([&] { return calls().chmod(path, mode); });
}

int fchmod(int fd, mode_t mode) {
  return retrying([&] { return calls().fchmod(fd, mode); });
}

int futimens(int fd, const struct timespec times[2]) {
  return retrying([&] { return calls().futimens(fd, times); });
}

ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) {
  return retrying([&] { return calls().getxattr(path, name, value, size); });
}

ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return retrying([&] { return calls().fgetxattr(fd, name, value, size); });
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return retrying([&] { return calls().fsetxattr(fd, name, value, size, flags); });
}

int fremovexattr(int fd, const char* name) {
  return retrying([&] { return calls().fremovexattr(fd, name); });
}

// A retried listing starts over, since the real call clears `names` on each attempt.
int list_directory(int dir_fd, std::vector<std::string>& names) {
  return retrying([&] { return calls().list_directory(dir_fd, names); });
}

int current_directory(std::string& path) {
  return retrying([&] { return calls().current_directory(path); });
}

// The lambda reports -1 on failure, so an interrupted gethostname is made again like the other
// calls.
int host_name(std::string& name) {
  return retrying([&] { return calls().host_name(name); });
}

}  // namespace runvex::sys
