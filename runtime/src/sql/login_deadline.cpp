// sql/login_deadline.cpp: watching a login's sockets and shutting them down past its deadline.
#include "sql/login_deadline.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace runvex {

namespace {

// How often sockets the login opens after the deadline are looked for.
constexpr std::chrono::milliseconds kRecheck{50};

// The sockets of the process: each open descriptor that is a socket, with its inode, which
// tells one socket from another even when a descriptor number is reused.
template <class Visit>
void for_each_socket(Visit visit) {
  DIR* directory = ::opendir("/proc/self/fd");
  if (!directory) return;
  const int own = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    struct stat status {};
    if (::fstat(static_cast<int>(fd), &status) == 0 && S_ISSOCK(status.st_mode)) {
      visit(static_cast<int>(fd), status.st_ino);
    }
  }
  ::closedir(directory);
}

int socket_option(int fd, int option) {
  int value = 0;
  socklen_t length = sizeof value;
  return ::getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

// Whether a socket that appeared during a login is one that the login works through: a TCP
// connection with keep-alive (FreeTDS always asks for it; the connections a listener accepts
// lack it) or a UDP socket (the instance look-up, the name resolver).
bool is_login_socket(int fd) {
  const int domain = socket_option(fd, SO_DOMAIN);
  if (domain != AF_INET && domain != AF_INET6) return false;
  const int type = socket_option(fd, SO_TYPE);
  if (type == SOCK_DGRAM) return true;
  return type == SOCK_STREAM && socket_option(fd, SO_KEEPALIVE) > 0 &&
         socket_option(fd, SO_ACCEPTCONN) == 0;
}

}  // namespace

bool LoginDeadline::start(std::chrono::steady_clock::duration limit) {
  for_each_socket([this](int, ino_t inode) { sockets_before_.insert(inode); });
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
    for_each_socket([this](int fd, ino_t inode) {
      if (!sockets_before_.contains(inode) && is_login_socket(fd)) ::shutdown(fd, SHUT_RDWR);
    });
  } while (!wake_.wait_for(lock, kRecheck, [this] { return stopping_; }));
}

}  // namespace runvex
