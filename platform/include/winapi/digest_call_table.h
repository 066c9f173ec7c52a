// winapi/digest_call_table.h: the replaceable digest-library calls behind the hash service.
//
// The hash service calls the digest library through this table so that tests can make it
// fail (no MD5, no context, a refused block); they swap it through
// winapi/testing/digest_calls.h; nothing else touches it. The library's objects are
// opaque here: which library it is stays inside the platform layer.
#pragma once

#include <cstddef>
#include <functional>

namespace winapi::detail {

// A digest algorithm's implementation, as the digest library hands it out.
struct DigestAlgorithm;
// One digest being computed.
struct DigestContext;

struct DigestCalls {
  // The implementation of a digest algorithm by name, freed with algorithm_free.
  std::function<DigestAlgorithm*(const char* algorithm)> digest_fetch;
  std::function<void(DigestAlgorithm* algorithm)> algorithm_free;
  // A new context, freed with context_free.
  std::function<DigestContext*()> digest_new;
  std::function<void(DigestContext* context)> context_free;
  std::function<int(DigestContext* context, const DigestAlgorithm* algorithm)> digest_init;
  std::function<int(DigestContext* context, const void* data, std::size_t size)> digest_update;
  std::function<int(DigestContext* context, unsigned char* digest, unsigned int* size)>
      digest_final;
  // The size in bytes of the digests a started context gives; -1 on failure.
  std::function<int(const DigestContext* context)> digest_size;
};

// The real calls.
DigestCalls real_digest_calls();

// The calls in use.
DigestCalls& digest_call_table();

}  // namespace winapi::detail
