// ReleasesAtExit: what a call holds, given back when the call ends by whatever path.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>

namespace morvane {

// Made when a call starts holding things; its holder's destructor (noexcept(false))
// makes the releases through run(). A runtime failure raised by a release ends the call
// as it would anywhere else, unless the call is already ending with one: a second
// failure has nowhere to go. The later releases are made all the same.
class ReleasesAtExit {
 public:
  ReleasesAtExit() : failures_at_start_(std::uncaught_exceptions()) {}

  // Makes each release in turn, then raises the first failure unless already unwinding.
  void run(std::initializer_list<std::function<void()>> releases) const {
    std::exception_ptr failure;
    for (const std::function<void()>& release : releases) {
      try {
        release();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure && std::uncaught_exceptions() == failures_at_start_) {
      std::rethrow_exception(failure);
    }
  }

 private:
  const int failures_at_start_;
};

}  // namespace morvane
