// ScopedSystemCalls: other file system calls in use for the life of a scope, so that a
// test can make a call fail (a refused open, a full disk, a short read) on a sound machine.
#pragma once

#include <cerrno>
#include <functional>
#include <utility>

#include "runvex/system_call_table.h"

namespace runvex::testing {

using sys::detail::real_system_calls;
using sys::detail::SystemCalls;

// Puts `calls` in use and the previous calls back when the scope ends. Not thread-safe:
// no other thread may make a call meanwhile.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls calls)
      : previous_(std::exchange(sys::detail::system_call_table(), std::move(calls))) {}
  // The real calls with `change` made to them.
  explicit ScopedSystemCalls(const std::function<void(SystemCalls&)>& change)
      : ScopedSystemCalls(changed(change)) {}
  ~ScopedSystemCalls() { sys::detail::system_call_table() = std::move(previous_); }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  static SystemCalls changed(const std::function<void(SystemCalls&)>& change) {
    SystemCalls calls = real_system_calls();
    change(calls);
    return calls;
  }

  SystemCalls previous_;
};

// A call, of any of the table's shapes that answer a number, that fails with `error`.
inline auto fails_with(int error) {
  return [error](auto&&...) {
    errno = error;
    return -1;
  };
}

}  // namespace runvex::testing
