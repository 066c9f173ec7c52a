// CallRecorder: the calls a test sees go through a table of replaceable functions.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace runvex::testing {

// The functions of a class's externals table are std::function members. The wrappers
// below put a watcher around one of them in place; the arguments reach the watcher as
// the lvalues the call works on (by-reference ones included), so it can read what a
// buffer held or what an out-argument came back with. An empty member stays empty:
// there is no call to watch, and calling it keeps failing as it did.

// Runs `watch(arguments...)` before each call, with the arguments as they go in.
template <class R, class... Args, class Watch>
void before_each_call(std::function<R(Args...)>& function, Watch watch) {
  if (!function) return;
  function = [real = std::move(function), watch = std::move(watch)](Args... arguments) mutable {
    watch(arguments...);
    return real(std::forward<Args>(arguments)...);
  };
}

// Runs `watch(result, arguments...)` after each call that returns, with the arguments
// as they came back (`watch(arguments...)` for a function without a result).
template <class R, class... Args, class Watch>
void after_each_call(std::function<R(Args...)>& function, Watch watch) {
  if (!function) return;
  function = [real = std::move(function), watch = std::move(watch)](Args... arguments) mutable {
    if constexpr (std::is_void_v<R>) {
      real(arguments...);
      watch(arguments...);
    } else {
      R result = real(arguments...);
      watch(std::as_const(result), arguments...);
      return result;
    }
  };
}

// One log of the calls made through the functions it wraps, in the order they were
// made, whichever table they belong to. It must outlive the functions it wraps.
class CallRecorder {
 public:
  // Logs `name` as each call starts, so a call that ends by throwing is logged too.
  template <class R, class... Args>
  void record(std::function<R(Args...)>& function, std::string name) {
    before_each_call(function,
                     [this, name = std::move(name)](const auto&...) { log_.push_back(name); });
  }

  // Logs what `entry(arguments...)` makes of the arguments as each call starts; an
  // empty entry logs nothing.
  template <class R, class... Args, class Entry>
    requires std::invocable<Entry&, Args&...>
  void record(std::function<R(Args...)>& function, Entry entry) {
    before_each_call(function, [this, entry = std::move(entry)](auto&... arguments) mutable {
      add(entry(arguments...));
    });
  }

  // Logs what `entry(result, arguments...)` makes of each call's answer and of the
  // arguments as they came back; an empty entry logs nothing, nor does a call that
  // ends by throwing.
  template <class R, class... Args, class Entry>
  void record_outcome(std::function<R(Args...)>& function, Entry entry) {
    after_each_call(function, [this, entry = std::move(entry)](auto&... outcome) mutable {
      add(entry(outcome...));
    });
  }

  const std::vector<std::string>& log() const { return log_; }
  void clear() { log_.clear(); }

 private:
  void add(std::string entry) {
    if (!entry.empty()) log_.push_back(std::move(entry));
  }

  std::vector<std::string> log_;
};

}  // namespace runvex::testing
