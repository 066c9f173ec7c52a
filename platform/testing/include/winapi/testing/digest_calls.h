// ScopedDigestCalls: other digest-library calls in use for the life of a scope, so that a
// test can make the hash service's digest fail on a sound machine.
#pragma once

#include <functional>
#include <utility>

#include "winapi/digest_call_table.h"

namespace winapi::testing {

using detail::DigestCalls;
using detail::real_digest_calls;

// Puts `calls` in use and the previous calls back when the scope ends. Not thread-safe:
// no other thread may hash meanwhile.
class ScopedDigestCalls {
 public:
  explicit ScopedDigestCalls(DigestCalls calls)
      : previous_(std::exchange(detail::digest_call_table(), std::move(calls))) {}
  // The real calls with `change` made to them.
  explicit ScopedDigestCalls(const std::function<void(DigestCalls&)>& change)
      : ScopedDigestCalls(changed(change)) {}
  ~ScopedDigestCalls() { detail::digest_call_table() = std::move(previous_); }
  ScopedDigestCalls(const ScopedDigestCalls&) = delete;
  ScopedDigestCalls& operator=(const ScopedDigestCalls&) = delete;

 private:
  static DigestCalls changed(const std::function<void(DigestCalls&)>& change) {
    DigestCalls calls = real_digest_calls();
    change(calls);
    return calls;
  }

  DigestCalls previous_;
};

}  // namespace winapi::testing
