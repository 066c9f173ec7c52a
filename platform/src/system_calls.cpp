// The real system and digest-library calls, and the switch that tests use.
#include "system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

namespace winapi::detail {

namespace {

// The table in use. It is built from real_system_calls on first use, and ScopedSystemCalls
// replaces it in place.
SystemCalls& current() {
  static SystemCalls calls = real_system_calls();
  return calls;
}

}  // namespace

// Each field forwards its arguments unchanged to the POSIX or OpenSSL call of the same purpose and
// answers that call's result.
SystemCalls real_system_calls() {
  SystemCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  calls.write = [](int fd, const void* buffer, std::size_t size) {
    return ::write(fd, buffer, size);
  };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.futimens = [](int fd, const struct timespec times[2]) { return ::futimens(fd, times); };
  calls.fgetxattr = [](int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
  };
  calls.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
  };
  calls.digest_fetch = [](const char* algorithm) {
    // Fetches from the default library context, with no property query.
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

// Answers a reference to the one table, so a caller that reads through it after a
// ScopedSystemCalls swap sees the swapped-in calls.
const SystemCalls& system_calls() { return current(); }

// Installs calls and keeps the table it replaced. Nested scopes restore correctly only when they
// end in reverse order of creation.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls calls)
    : previous_(std::exchange(current(), std::move(calls))) {}

// Puts back the table that was current when this scope began.
ScopedSystemCalls::~ScopedSystemCalls() { current() = std::move(previous_); }

}  // namespace winapi::detail
