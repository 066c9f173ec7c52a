// sql/login_deadline.h: a bound on the whole of one FreeTDS login.
//
// FreeTDS applies the login time-out to each read, so a server that answers a byte at a time,
// or never stops answering, holds dbopen for as long as it likes. A LoginDeadline bounds the
// whole login: once the deadline has passed, the sockets the login opened are shut down, which
// ends whatever FreeTDS is waiting for at once, and so is any it opens later. DB-Library gives
// no handle on a login in progress, so its sockets are those that appeared in the process since
// the watch began: the caller must run logins one at a time, so that none of them is another
// login's. Shutting a socket down, never closing it, leaves its descriptor to FreeTDS, which
// closes it as the login fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace runvex {

class LoginDeadline {
 public:
  LoginDeadline() = default;
  ~LoginDeadline() { stop(); }
  LoginDeadline(const LoginDeadline&) = delete;
  LoginDeadline& operator=(const LoginDeadline&) = delete;

  // Starts the watch, just before the login; false when no thread can be started for it.
  bool start(std::chrono::steady_clock::duration limit);

  // Ends the watch: once it returns, no socket is shut down any more. True when the deadline
  // had passed.
  bool stop();

 private:
  void watch();

  std::set<ino_t> sockets_before_;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool passed_ = false;
  std::thread watcher_;
};

}  // namespace runvex
