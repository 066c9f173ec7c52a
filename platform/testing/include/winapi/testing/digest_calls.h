// ScopedDigestCalls: other digest-library calls in use for the life of a scope, so that a
// test can make the hash service's digest fail on a sound machine.
#pragma once

#include "runvex/testing/scoped_call_table.h"
#include "winapi/digest_call_table.h"

namespace winapi::testing {

using detail::DigestAlgorithm;
using detail::DigestCalls;
using detail::DigestContext;
using detail::real_digest_calls;

// The digest-library calls in use for the life of a scope.
using ScopedDigestCalls = runvex::testing::ScopedCallTable<DigestCalls, &detail::digest_call_table,
                                                           &detail::real_digest_calls>;

}  // namespace winapi::testing
