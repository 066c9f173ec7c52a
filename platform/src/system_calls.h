// The system and digest-library calls the platform makes, behind one seam so that
// tests can make them fail (a refused open, a full disk, a short read, a failing
// digest, a file system that stores other times than asked or refuses attributes)
// without a broken machine.
#pragma once

#include <openssl/evp.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <functional>

namespace winapi::detail {

struct SystemCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(int fd, const struct timespec times[2])> futimens;
  std::function<ssize_t(int fd, const char* name, void* value, std::size_t size)> fgetxattr;
  std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
      fsetxattr;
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
SystemCalls real_system_calls();

// The calls in use.
const SystemCalls& system_calls();

// Puts other calls in use for the life of a scope (tests only; not thread-safe).
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls previous_;
};

}  // namespace winapi::detail
