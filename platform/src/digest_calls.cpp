// The real digest-library calls, and the table in use.
#include "winapi/digest_call_table.h"

namespace winapi::detail {

DigestCalls real_digest_calls() {
  DigestCalls calls;
  calls.digest_fetch = [](const char* algorithm) {
    return EVP_MD_fetch(nullptr, algorithm, nullptr);
  };
  calls.digest_new = [] { return EVP_MD_CTX_new(); };
  calls.digest_init = [](EVP_MD_CTX* context, const EVP_MD* type) {
    return EVP_DigestInit_ex(context, type, nullptr);
  };
  calls.digest_update = [](EVP_MD_CTX* context, const void* data, std::size_t size) {
    return EVP_DigestUpdate(context, data, size);
  };
  calls.digest_final = [](EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
    return EVP_DigestFinal_ex(context, digest, size);
  };
  calls.digest_size = [](const EVP_MD_CTX* context) { return EVP_MD_CTX_get_size(context); };
  return calls;
}

DigestCalls& digest_call_table() {
  static DigestCalls table = real_digest_calls();
  return table;
}

}  // namespace winapi::detail
