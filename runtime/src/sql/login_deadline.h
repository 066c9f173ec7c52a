// sql/login_deadline.h: a bound on the whole of one FreeTDS login.
//
// FreeTDS applies the login time-out to each read, so a server that answers a byte at a time,
// or never stops answering, holds dbopen for as long as it likes. A LoginDeadline bounds the
// whole login: once the deadline has passed, each network socket the logging-in thread waits
// on is shut down, which ends that wait at once, and so is any it waits on later: the server
// connection, the instance look-up, the name look-up. DB-Library gives no handle on a login in
// progress, so these sockets are found as the kernel reports the thread's wait; sockets that
// the rest of the program uses meanwhile are never touched. Shutting a socket down, never
// closing it, leaves its descriptor to FreeTDS, which closes it as the login fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace runvex {

class LoginDeadline {
 public:
  LoginDeadline() = default;
  ~LoginDeadline() { stop(); }
  LoginDeadline(const LoginDeadline&) = delete;
  LoginDeadline& operator=(const LoginDeadline&) = delete;

  // Starts the watch on the calling thread, just before it logs in; false when no thread can
  // be started for it.
  bool start(std::chrono::steady_clock::duration limit);

  // Ends the watch: once it returns, no socket is shut down any more. True when the deadline
  // had passed.
  bool stop();

 private:
  void watch();

  pid_t login_thread_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool passed_ = false;
  std::thread watcher_;
};

}  // namespace runvex
