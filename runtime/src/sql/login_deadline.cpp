// sql/login_deadline.cpp: finding the sockets a login waits on and shutting them down past its
// deadline.
#include "sql/login_deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace runvex {

namespace {

// How often the login's waits are looked at once the deadline has passed.
constexpr std::chrono::milliseconds kRecheck{50};

// FreeTDS waits on a connection's socket and its wake-up descriptor together; more than this
// many descriptors in one wait is no wait of a login.
constexpr std::size_t kMostPolled = 8;

bool is_poll(long call) {
#ifdef SYS_poll
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

// Reads up to `size` bytes at `offset` of a file; the count read, or -1.
ssize_t read_file(const char* path, void* data, std::size_t size, off_t offset) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t got = ::pread(fd, data, size, offset);
  ::close(fd);
  return got;
}

// The descriptors of one poll.
struct Poll {
  std::array<pollfd, kMostPolled> list{};
  std::size_t count = 0;

  bool includes(int fd) const {
    return std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
                       [fd](const pollfd& entry) { return entry.fd == fd; });
  }
};

// The poll `thread` of this process is blocked in: the kernel reports a blocked thread's system
// call and its arguments, and the poll's list is in this process's memory. Empty while the
// thread runs or waits in anything else; every wait of a FreeTDS login is a poll. Nothing here
// allocates, so that the watch cannot fail.
Poll poll_of(pid_t thread) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
  char text[256];
  const ssize_t length = read_file(path, text, sizeof text - 1, 0);
  if (length <= 0) return {};
  text[length] = '\0';
  long call = -1;
  std::uintmax_t list = 0;
  std::uintmax_t count = 0;
  if (std::sscanf(text, "%ld %" SCNxMAX " %" SCNxMAX, &call, &list, &count) != 3 ||
      !is_poll(call) || count == 0 || count > kMostPolled) {
    return {};
  }
  Poll poll;
  const std::size_t size = static_cast<std::size_t>(count) * sizeof(pollfd);
  // Read through the kernel, as a debugger would: the list is gone once the poll returns.
  if (read_file("/proc/self/mem", poll.list.data(), size, static_cast<off_t>(list)) !=
      static_cast<ssize_t>(size)) {
    return {};
  }
  poll.count = static_cast<std::size_t>(count);
  return poll;
}

bool is_network_socket(int fd) {
  int domain = 0;
  socklen_t length = sizeof domain;
  return ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
         (domain == AF_INET || domain == AF_INET6);
}

void shut_down_sockets_awaited_by(pid_t thread) {
  const Poll poll = poll_of(thread);
  for (std::size_t i = 0; i < poll.count; ++i) {
    const int fd = poll.list[i].fd;
    if (!is_network_socket(fd)) continue;
    // Hold the socket itself, then make sure the thread still waits on its number: a number
    // the login has just given up may already name another socket of the program.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0) continue;
    if (poll_of(thread).includes(fd)) ::shutdown(held, SHUT_RDWR);
    ::close(held);
  }
}

}  // namespace

bool LoginDeadline::start(std::chrono::steady_clock::duration limit) {
  login_thread_ = ::gettid();
  deadline_ = std::chrono::steady_clock::now() + limit;
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool LoginDeadline::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  return passed_;
}

void LoginDeadline::watch() {
  std::unique_lock lock(mutex_);
  if (wake_.wait_until(lock, deadline_, [this] { return stopping_; })) return;
  passed_ = true;
  do {
    shut_down_sockets_awaited_by(login_thread_);
  } while (!wake_.wait_for(lock, kRecheck, [this] { return stopping_; }));
}

}  // namespace runvex
