// The cryptographic hash service: provider contexts and MD5 hashes over the digest library.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "handle_numbering.h"
#include "last_error.h"
#include "winapi/advapi32.h"
#include "winapi/digest_call_table.h"
#include "winapi/kernel32.h"

namespace winapi {

namespace {

// Every digest-library call in this file goes through this call table instead of calling the
// library directly.
const detail::DigestCalls& digest() { return detail::digest_call_table(); }

using detail::fail;

// The MD5 digest length in bytes. It is the final size that digest_final must report, the
// HP_HASHSIZE answer, and the buffer length that HP_HASHVAL needs.
constexpr std::uint32_t md5_size = 16;

// This deleter and AlgorithmDeleter let unique_ptr free library objects through the same call
// table that created them.
struct ContextDeleter {
  void operator()(detail::DigestContext* context) const { digest().context_free(context); }
};

struct AlgorithmDeleter {
  void operator()(detail::DigestAlgorithm* algorithm) const { digest().algorithm_free(algorithm); }
};

// A provider context: the digest library's MD5, fetched when the context is acquired.
struct Context {
  std::unique_ptr<detail::DigestAlgorithm, AlgorithmDeleter> md5;
};

struct Hash {
  // The number of the owning context. release uses it to erase the context's hashes along with the
  // context.
  std::uint32_t context = 0;
  std::unique_ptr<detail::DigestContext, ContextDeleter> digest;
  bool finished = false;  // its value taken: no more data
  bool broken = false;    // the digest library failed on it
  std::array<std::uint8_t, md5_size> value{};
};

// Contexts and hashes, each numbered from 1, behind one lock.
class HashService {
 public:
  // None of the HashService methods locks anything itself. Every entry point below takes mutex()
  // before calling them, and the pointers that find and find_context answer are only used while
  // that lock is held.
  std::uint32_t acquire(Context context) {
    const std::uint32_t handle = next_number();
    contexts_.emplace(handle, std::move(context));
    return handle;
  }

  // An unknown number answers false and changes nothing. Otherwise every hash whose context field
  // matches is erased first, and their digest contexts are freed by ContextDeleter, before the
  // context itself is erased.
  bool release(std::uint32_t context) {
    if (!contexts_.contains(context)) return false;
    std::erase_if(hashes_, [&](const auto& entry) { return entry.second.context == context; });
    contexts_.erase(context);
    return true;
  }

  Context* find_context(std::uint32_t context) {
    auto found = contexts_.find(context);
    return found == contexts_.end() ? nullptr : &found->second;
  }

  std::uint32_t add(Hash hash) {
    const std::uint32_t handle = next_number();
    hashes_.emplace(handle, std::move(hash));
    return handle;
  }

  Hash* find(std::uint32_t hash) {
    auto found = hashes_.find(hash);
    return found == hashes_.end() ? nullptr : &found->second;
  }

  bool destroy(std::uint32_t hash) { return hashes_.erase(hash) != 0; }

  std::mutex& mutex() { return mutex_; }

 private:
  // Contexts and hashes share one numbering, so that neither's number names the other.
  std::uint32_t next_number() {
    // HandleNumbering yields only 1 up to the largest int32, so these casts never produce 0 or a
    // value above that range.
    return static_cast<std::uint32_t>(numbering_.next([&](std::int32_t number) {
      const auto handle = static_cast<std::uint32_t>(number);
      return contexts_.contains(handle) || hashes_.contains(handle);
    }));
  }

  std::mutex mutex_;
  std::map<std::uint32_t, Context> contexts_;
  std::map<std::uint32_t, Hash> hashes_;
  detail::HandleNumbering numbering_;
};

HashService& service() {
  static HashService hash_service;
  return hash_service;
}

// A null or empty provider means the default and is accepted. Any other name must match one of the
// three below exactly, with case counted.
bool is_known_provider(const runvex::String& provider) {
  if (!provider || provider->empty()) return true;
  static constexpr std::string_view names[] = {
      "Microsoft Base Cryptographic Provider v1.0",
      "Microsoft Enhanced Cryptographic Provider v1.0",
      "Microsoft Strong Cryptographic Provider",
  };
  return std::find(std::begin(names), std::end(names), *provider) != std::end(names);
}

// Finishes the hash once; later asks get the same value.
bool finish(Hash& hash) {
  // Once finished, the stored value is answered again without another digest_final call. A failed
  // final marks the hash broken, so HashData and GetHashParam then report NTE_BAD_HASH_STATE.
  if (hash.finished) return true;
  unsigned int size = 0;
  if (digest().digest_final(hash.digest.get(), hash.value.data(), &size) != 1 || size != md5_size) {
    hash.broken = true;
    return fail(NTE_FAIL);
  }
  hash.finished = true;
  return true;
}

// The bytes of HP_HASHVAL into the start of a byte buffer of `capacity` bytes.
template <class Buffer>
bool get_hash_value(std::uint32_t handle, std::uint32_t parameter, Buffer& data,
                    runvex::ULong& data_length, std::uint32_t flags) {
  // The length and flags are checked before the lock is taken, and a missing length is reported
  // before anything else.
  if (!data_length) return fail(ERROR_INVALID_PARAMETER);
  if (flags != 0) return fail(NTE_BAD_FLAGS);
  std::lock_guard lock(service().mutex());
  Hash* hash = service().find(handle);
  if (hash == nullptr) return fail(NTE_BAD_HASH);
  // A broken hash is refused for every parameter, not only for HP_HASHVAL.
  if (hash->broken) return fail(NTE_BAD_HASH_STATE);
  std::array<std::uint8_t, md5_size> bytes{};
  std::uint32_t size = 0;
  switch (parameter) {
    case HP_ALGID:
    case HP_HASHSIZE: {
      // The size is the digest library's answer; one that is not MD5's is not handed on.
      if (parameter == HP_HASHSIZE &&
          digest().digest_size(hash->digest.get()) != static_cast<int>(md5_size)) {
        return fail(NTE_FAIL);
      }
      const std::uint32_t number = parameter == HP_ALGID ? CALG_MD5 : md5_size;
      // The number is written little-endian into four bytes. For HP_HASHSIZE, 16 becomes 10 00 00
      // 00.
      for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
      size = 4;
      break;
    }
    case HP_HASHVAL:
      // A buffer shorter than 16 bytes breaks out before finish is called. The hash stays open for
      // more data, and the check below reports 16 with ERROR_MORE_DATA.
      if (*data_length < md5_size) break;  // too small: answered below, unfinished
      if (!finish(*hash)) return false;
      bytes = hash->value;
      size = md5_size;
      break;
    default:
      return fail(NTE_BAD_TYPE);
  }
  // If the caller gives a length of 2 for HP_ALGID, data_length becomes 4, ERROR_MORE_DATA is set
  // and nothing is written.
  const std::uint32_t needed = parameter == HP_HASHVAL ? md5_size : 4;
  if (*data_length < needed) {
    data_length = needed;
    return fail(ERROR_MORE_DATA);
  }
  // A null buffer is created. A short buffer is grown to size, while a longer one keeps its length
  // and only its first size bytes are overwritten. In every case data_length ends up as size.
  if (!data) data.emplace();
  if (data->size() < size) data->resize(size);
  std::copy_n(bytes.begin(), size, data->begin());
  data_length = size;
  return true;
}

}  // namespace

bool CryptAcquireContextA(runvex::ULong& context, const runvex::String& /*container*/,
                          const runvex::String& provider, std::uint32_t provider_type,
                          std::uint32_t flags) {
  constexpr std::uint32_t known_flags =
      CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET | CRYPT_SILENT | CRYPT_VERIFYCONTEXT;
  // Any flag outside the four known ones is refused. CRYPT_VERIFYCONTEXT together with
  // CRYPT_NEWKEYSET is refused too. The container name is ignored.
  if ((flags & ~known_flags) != 0) return fail(NTE_BAD_FLAGS);
  if ((flags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT && (flags & CRYPT_NEWKEYSET) != 0) {
    return fail(NTE_BAD_FLAGS);
  }
  if (provider_type != PROV_RSA_FULL) return fail(NTE_BAD_PROV_TYPE);
  if (!is_known_provider(provider)) return fail(NTE_KEYSET_NOT_DEF);
  Context acquired;
  // MD5 is fetched before the lock is taken. If the fetch fails, nothing is registered and no
  // number is used.
  acquired.md5.reset(digest().digest_fetch("MD5"));
  if (!acquired.md5) return fail(NTE_PROVIDER_DLL_FAIL);
  std::lock_guard lock(service().mutex());
  context = service().acquire(std::move(acquired));
  return true;
}

bool CryptReleaseContext(std::uint32_t context, std::uint32_t flags) {
  std::lock_guard lock(service().mutex());
  // An unknown context is reported before the flags are checked. Bad flags on a known context fail
  // without releasing it.
  if (service().find_context(context) == nullptr) return fail(NTE_BAD_UID);
  if (flags != 0) return fail(NTE_BAD_FLAGS);
  service().release(context);
  return true;
}

bool CryptCreateHash(std::uint32_t context, std::uint32_t algorithm, std::uint32_t key,
                     std::uint32_t flags, runvex::ULong& hash) {
  std::lock_guard lock(service().mutex());
  const Context* owner = service().find_context(context);
  if (owner == nullptr) return fail(NTE_BAD_UID);
  if (algorithm != CALG_MD5) return fail(NTE_BAD_ALGID);
  if (key != 0) return fail(NTE_BAD_KEY);
  if (flags != 0) return fail(NTE_BAD_FLAGS);
  // If digest_new or digest_init fails, created is dropped and its deleter frees whatever was
  // made, so nothing is registered.
  Hash created;
  created.context = context;
  created.digest.reset(digest().digest_new());
  if (!created.digest) return fail(NTE_NO_MEMORY);
  if (digest().digest_init(created.digest.get(), owner->md5.get()) != 1) {
    return fail(NTE_FAIL);
  }
  hash = service().add(std::move(created));
  return true;
}

bool CryptHashData(std::uint32_t hash, const runvex::Blob& data, std::uint32_t data_length,
                   std::uint32_t flags) {
  std::lock_guard lock(service().mutex());
  Hash* found = service().find(hash);
  if (found == nullptr) return fail(NTE_BAD_HASH);
  if (flags != 0) return fail(NTE_BAD_FLAGS);
  // Once the value has been taken, or after a library failure, no more data is accepted.
  if (found->finished || found->broken) return fail(NTE_BAD_HASH_STATE);
  // Never read past the buffer, whatever length is claimed.
  const std::size_t available = data ? data->size() : 0;
  if (data_length > available) return fail(ERROR_INVALID_PARAMETER);
  if (data_length == 0) return true;
  if (digest().digest_update(found->digest.get(), data->data(), data_length) != 1) {
    found->broken = true;
    return fail(NTE_FAIL);
  }
  return true;
}

// This overload and the Blob one below share get_hash_value, so both follow the same checks and
// the same length answers.
bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::String& data,
                       runvex::ULong& data_length, std::uint32_t flags) {
  return get_hash_value(hash, parameter, data, data_length, flags);
}

bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::Blob& data,
                       runvex::ULong& data_length, std::uint32_t flags) {
  return get_hash_value(hash, parameter, data, data_length, flags);
}

// For HP_HASHVAL, a ulong is always too small. The call answers 16 with ERROR_MORE_DATA, without
// finishing the hash and without checking whether it is broken.
bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::ULong& data,
                       runvex::ULong& data_length, std::uint32_t flags) {
  if (parameter == HP_HASHVAL) {
    // Sixteen bytes never fit a ulong: Windows says how many it needs.
    if (!data_length) return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    std::lock_guard lock(service().mutex());
    if (service().find(hash) == nullptr) return fail(NTE_BAD_HASH);
    data_length = md5_size;
    return fail(ERROR_MORE_DATA);
  }
  // Other parameters go through a four-byte blob, with the caller's length capped at 4. A length
  // of 8 therefore still yields 4 bytes and a data_length of 4.
  runvex::Blob bytes(std::vector<std::uint8_t>(4, 0));
  runvex::ULong length =
      data_length ? runvex::ULong(std::min<std::uint32_t>(*data_length, 4)) : runvex::ULong();
  const bool ok = get_hash_value(hash, parameter, bytes, length, flags);
  // The length is copied back whether the call succeeded or not, so a short length shows the 4
  // that is needed.
  if (length) data_length = *length;
  if (!ok) return false;
  std::uint32_t number = 0;
  // Rebuilds the number from the little-endian bytes that get_hash_value wrote.
  for (std::size_t i = 0; i < 4; ++i) number |= static_cast<std::uint32_t>((*bytes)[i]) << (8 * i);
  data = number;
  return true;
}

bool CryptDestroyHash(std::uint32_t hash) {
  std::lock_guard lock(service().mutex());
  // Erasing the entry frees its digest context through ContextDeleter. An unknown number fails
  // with NTE_BAD_HASH.
  if (!service().destroy(hash)) return fail(NTE_BAD_HASH);
  return true;
}

}  // namespace winapi
