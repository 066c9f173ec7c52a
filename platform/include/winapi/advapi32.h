// winapi/advapi32.h: the cryptographic hash service that the classes declare, over
// OpenSSL's MD5.
//
// Error rule: each function answers as Windows does, with its documented result,
// and on failure leaves the error code (NTE_* below, or a kernel32 ERROR_* code)
// that winapi::GetLastError (kernel32.h) then gives; a success leaves the code as it
// was. The code is kept per thread.
//
// One provider exists: PROV_RSA_FULL, unnamed or under the Microsoft base, enhanced
// and strong provider names, with the one algorithm the classes use, CALG_MD5. It
// holds no keys, so every key container "exists" and CRYPT_NEWKEYSET succeeds too.
// Context and hash handles are small positive numbers; releasing a context destroys
// the hashes made from it. A hash fails for good (NTE_BAD_HASH_STATE) once the
// digest library has failed on it, so a digest of partial data is never handed out.
#pragma once

#include <cstdint>

#include "runvex/types.h"
#include "winapi/kernel32.h"

namespace winapi {

inline constexpr std::uint32_t PROV_RSA_FULL = 1;
inline constexpr std::uint32_t CALG_MD5 = 0x8003;

// Flags of CryptAcquireContextA.
inline constexpr std::uint32_t CRYPT_NEWKEYSET = 0x08;
inline constexpr std::uint32_t CRYPT_MACHINE_KEYSET = 0x20;
inline constexpr std::uint32_t CRYPT_SILENT = 0x40;
inline constexpr std::uint32_t CRYPT_VERIFYCONTEXT = 0xF0000000;

// Parameters of CryptGetHashParam.
inline constexpr std::uint32_t HP_ALGID = 1;
inline constexpr std::uint32_t HP_HASHVAL = 2;
inline constexpr std::uint32_t HP_HASHSIZE = 4;

// Error codes (HRESULTs read as unsigned) that the service leaves besides
// ERROR_MORE_DATA and ERROR_INVALID_PARAMETER.
inline constexpr std::uint32_t NTE_BAD_UID = 0x80090001;
inline constexpr std::uint32_t NTE_BAD_HASH = 0x80090002;
inline constexpr std::uint32_t NTE_BAD_KEY = 0x80090003;
inline constexpr std::uint32_t NTE_BAD_ALGID = 0x80090008;
inline constexpr std::uint32_t NTE_BAD_FLAGS = 0x80090009;
inline constexpr std::uint32_t NTE_BAD_TYPE = 0x8009000A;
inline constexpr std::uint32_t NTE_BAD_HASH_STATE = 0x8009000C;
inline constexpr std::uint32_t NTE_NO_MEMORY = 0x8009000E;
inline constexpr std::uint32_t NTE_BAD_PROV_TYPE = 0x80090014;
inline constexpr std::uint32_t NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr std::uint32_t NTE_PROVIDER_DLL_FAIL = 0x8009001D;
inline constexpr std::uint32_t NTE_FAIL = 0x80090020;

// Opens a context of the provider; `context` receives its handle. The container
// name is accepted and unused (there are no keys). When the digest library has no
// MD5 to give (a FIPS-only configuration, say), the provider cannot start:
// NTE_PROVIDER_DLL_FAIL.
bool CryptAcquireContextA(runvex::ULong& context, const runvex::String& container,
                          const runvex::String& provider, std::uint32_t provider_type,
                          std::uint32_t flags);

// Closes a context and every hash made from it; `flags` must be 0.
bool CryptReleaseContext(std::uint32_t context, std::uint32_t flags);

// Starts an MD5 hash in a context; `key` and `flags` must be 0. `hash` receives its
// handle.
bool CryptCreateHash(std::uint32_t context, std::uint32_t algorithm, std::uint32_t key,
                     std::uint32_t flags, runvex::ULong& hash);

// Adds the first `data_length` bytes of `data` to the hash. A length beyond the
// buffer is refused with ERROR_INVALID_PARAMETER; a finished hash (its value taken)
// refuses more data with NTE_BAD_HASH_STATE.
bool CryptHashData(std::uint32_t hash, const runvex::Blob& data, std::uint32_t data_length,
                   std::uint32_t flags);

// Reads a parameter of a hash: HP_ALGID or HP_HASHSIZE as a number, HP_HASHVAL (which
// finishes the hash) as bytes. The size is asked of the digest library; when it
// cannot tell, NTE_FAIL. `data_length` gives the capacity in bytes and receives
// the length written; too small: false, ERROR_MORE_DATA, `data_length` receives the
// length needed. The bytes go into the start of the buffer, zero bytes included;
// bytes after them stay as they were.
bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::String& data,
                       runvex::ULong& data_length, std::uint32_t flags);
bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::Blob& data,
                       runvex::ULong& data_length, std::uint32_t flags);
bool CryptGetHashParam(std::uint32_t hash, std::uint32_t parameter, runvex::ULong& data,
                       runvex::ULong& data_length, std::uint32_t flags);

bool CryptDestroyHash(std::uint32_t hash);

}  // namespace winapi
