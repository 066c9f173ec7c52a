// winapi/digest_call_table.h: the replaceable digest-library calls behind the hash service.
//
// The hash service calls OpenSSL through this table so that tests can make the digest
// library fail (no MD5, no context, a refused block); they swap it through
// winapi/testing/digest_calls.h; nothing else touches it.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <functional>

namespace winapi::detail {

struct DigestCalls {
  // The implementation of a digest algorithm by name (freed with EVP_MD_free).
  std::function<EVP_MD*(const char* algorithm)> digest_fetch;
  std::function<EVP_MD_CTX*()> digest_new;
  std::function<int(EVP_MD_CTX* context, const EVP_MD* type)> digest_init;
  std::function<int(EVP_MD_CTX* context, const void* data, std::size_t size)> digest_update;
  std::function<int(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size)> digest_final;
  // The size in bytes of the digests a started context gives; -1 on failure.
  std::function<int(const EVP_MD_CTX* context)> digest_size;
};

// The real calls.
DigestCalls real_digest_calls();

// The calls in use.
DigestCalls& digest_call_table();

}  // namespace winapi::detail
