// ScopedSystemCalls: other file system calls in use for the life of a scope, so that a
// test can make a call fail (a refused open, a full disk, a short read) on a sound machine.
#pragma once

#include <cerrno>

#include "runvex/system_call_table.h"
#include "runvex/testing/scoped_call_table.h"

namespace runvex::testing {

using sys::detail::real_system_calls;
using sys::detail::SystemCalls;

// The file system calls in use for the life of a scope.
using ScopedSystemCalls =
    ScopedCallTable<SystemCalls, &sys::detail::system_call_table, &sys::detail::real_system_calls>;

// A call, of any of the table's shapes that answer a number, that fails with `error`.
inline auto fails_with(int error) {
  return [error](auto&&...) {
    errno = error;
    return -1;
  };
}

}  // namespace runvex::testing
