// HandleNumbering: the numbers of a table of handles, from 1 up to the largest 32-bit
// signed number and round again.
#pragma once

#include <cstdint>
#include <limits>

namespace winapi::detail {

class HandleNumbering {
 public:
  // The next number that `in_use` does not claim. Numbers are handed out in turn, not
  // reused at once, so a stale handle is far more likely to be unknown than to name
  // someone else's object.
  template <class InUse>
  std::int32_t next(InUse in_use) {
    while (in_use(next_)) advance();
    const std::int32_t number = next_;
    advance();
    return number;
  }

 private:
  void advance() { next_ = next_ == std::numeric_limits<std::int32_t>::max() ? 1 : next_ + 1; }

  std::int32_t next_ = 1;
};

}  // namespace winapi::detail
