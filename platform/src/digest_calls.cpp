// The real digest-library calls, OpenSSL's EVP, and the table in use. The table's opaque
// types are OpenSSL's own objects: only this file converts between them.
#include <openssl/evp.h>

#include "winapi/digest_call_table.h"

namespace winapi::detail {

namespace {

EVP_MD* openssl(DigestAlgorithm* algorithm) { return reinterpret_cast<EVP_MD*>(algorithm); }
const EVP_MD* openssl(const DigestAlgorithm* algorithm) {
  return reinterpret_cast<const EVP_MD*>(algorithm);
}
EVP_MD_CTX* openssl(DigestContext* context) { return reinterpret_cast<EVP_MD_CTX*>(context); }
const EVP_MD_CTX* openssl(const DigestContext* context) {
  return reinterpret_cast<const EVP_MD_CTX*>(context);
}

}  // namespace

// Each member forwards to one EVP call and keeps no state of its own, so the results are EVP's
// own: 1 for success from init, update and final, and null from fetch or new on failure.
DigestCalls real_digest_calls() {
  DigestCalls calls;
  // A null library context and a null property query ask the default library context for the named
  // algorithm; a null result is how the hash service learns that MD5 is unavailable.
  calls.digest_fetch = [](const char* algorithm) {
    return reinterpret_cast<DigestAlgorithm*>(EVP_MD_fetch(nullptr, algorithm, nullptr));
  };
  calls.algorithm_free = [](DigestAlgorithm* algorithm) { EVP_MD_free(openssl(algorithm)); };
  calls.digest_new = [] { return reinterpret_cast<DigestContext*>(EVP_MD_CTX_new()); };
  calls.context_free = [](DigestContext* context) { EVP_MD_CTX_free(openssl(context)); };
  calls.digest_init = [](DigestContext* context, const DigestAlgorithm* algorithm) {
    return EVP_DigestInit_ex(openssl(context), openssl(algorithm), nullptr);
  };
  calls.digest_update = [](DigestContext* context, const void* data, std::size_t size) {
    return EVP_DigestUpdate(openssl(context), data, size);
  };
  calls.digest_final = [](DigestContext* context, unsigned char* digest, unsigned int* size) {
    return EVP_DigestFinal_ex(openssl(context), digest, size);
  };
  // The size comes from the algorithm the context was initialised with, so it is only meaningful
  // after digest_init.
  calls.digest_size = [](const DigestContext* context) {
    return EVP_MD_CTX_get_size(openssl(context));
  };
  return calls;
}

// Built once, on first use, and handed out by reference, so a member a test replaces in place is
// what every later call sees.
DigestCalls& digest_call_table() {
  static DigestCalls table = real_digest_calls();
  return table;
}

}  // namespace winapi::detail
