// nvo_mdll: a file's MD5 digest through the cryptographic hash service, read in
// fixed blocks.
#include "nvo_mdll/nvo_mdll.h"

#include <optional>
#include <string>
#include <vector>

#include "common/releases_at_exit.h"
#include "runvex/arithmetic.h"
#include "runvex/file_system.h"
#include "runvex/text.h"
#include "winapi/advapi32.h"

namespace morvane {

namespace {

using runvex::Long;
using runvex::String;
using runvex::ULong;

constexpr std::uint32_t kProviderType = winapi::PROV_RSA_FULL;
constexpr std::uint32_t kNewKeySet = winapi::CRYPT_NEWKEYSET;
constexpr std::uint32_t kMd5 = winapi::CALG_MD5;

// The context, hash and file that a call holds, released when the call ends by
// whatever path: file, hash, then context, each only if held.
class Holdings {
 public:
  explicit Holdings(const nvo_mdll::ExternalFunctions& externals) : externals_(externals) {}
  Holdings(const Holdings&) = delete;
  Holdings& operator=(const Holdings&) = delete;
  ~Holdings() noexcept(false) {
    releases_.run(
        {[this] { close_file(); }, [this] { destroy_hash(); }, [this] { release_context(); }});
  }

  void hold_context(std::uint32_t context) { context_ = context; }
  void hold_hash(std::uint32_t hash) { hash_ = hash; }
  void hold_file(std::int32_t file) { file_ = file; }

  void close_file() {
    if (!file_) return;
    std::int32_t file = *file_;
    file_.reset();
    externals_.CloseHandle(file);
  }

 private:
  void destroy_hash() {
    if (!hash_) return;
    std::uint32_t hash = *hash_;
    hash_.reset();
    externals_.CryptDestroyHash(hash);
  }
  void release_context() {
    if (!context_) return;
    std::uint32_t context = *context_;
    context_.reset();
    externals_.CryptReleaseContext(context, 0);
  }

  const nvo_mdll::ExternalFunctions& externals_;
  const ReleasesAtExit releases_;
  std::optional<std::uint32_t> context_;
  std::optional<std::uint32_t> hash_;
  std::optional<std::int32_t> file_;
};

}  // namespace

nvo_mdll::ExternalFunctions nvo_mdll::ExternalFunctions::system() {
  ExternalFunctions x;
  x.CryptAcquireContextA = winapi::CryptAcquireContextA;
  x.CryptReleaseContext = winapi::CryptReleaseContext;
  x.CryptCreateHash = winapi::CryptCreateHash;
  x.CryptDestroyHash = winapi::CryptDestroyHash;
  x.CryptHashData = winapi::CryptHashData;
  x.CryptGetHashParam_buffer =
      static_cast<bool (*)(std::uint32_t, std::uint32_t, String&, ULong&, std::uint32_t)>(
          winapi::CryptGetHashParam);
  x.CryptGetHashParam_number =
      static_cast<bool (*)(std::uint32_t, std::uint32_t, ULong&, ULong&, std::uint32_t)>(
          winapi::CryptGetHashParam);
  x.CreateFileA = winapi::CreateFileA;
  x.ReadFile = winapi::ReadFile;
  x.SetFilePointer = winapi::SetFilePointer;
  x.CloseHandle = winapi::CloseHandle;
  return x;
}

String nvo_mdll::of_md5_file(String path) {
  const ExternalFunctions& x = externals_;
  ULong context = 0;
  ULong hash = 0;
  Long outcome = 0;
  String result = "";

  // A null path stops at neither test (a comparison with null is not true); it fails at
  // the opening.
  if (path == String("")) return "";
  runvex::Boolean exists = runvex::file_exists(path);
  if (exists && !*exists) return "";

  String container;
  String provider;
  runvex::set_null(container);
  runvex::set_null(provider);
  outcome = x.CryptAcquireContextA(context, container, provider, kProviderType, 0) ? 1 : 0;
  if (outcome == 0) {
    // The key set may not exist yet for this user.
    outcome =
        x.CryptAcquireContextA(context, container, provider, kProviderType, kNewKeySet) ? 1 : 0;
    if (outcome == 0) return "";
  }
  Holdings held(x);
  held.hold_context(context.value_or(0));

  outcome = x.CryptCreateHash(context.value_or(0), kMd5, 0, 0, hash) ? 1 : 0;
  if (outcome == 0) return "";
  held.hold_hash(hash.value_or(0));

  const std::int32_t file = x.CreateFileA(path, winapi::GENERIC_READ, winapi::FILE_SHARE_READ,
                                          nullptr, winapi::OPEN_EXISTING, 0, 0);
  if (file < 1) return "";
  held.hold_file(file);

  // One buffer for the whole file, filled afresh with blanks before every read; only
  // the bytes a read reports are hashed. The fill is one memset: copying a text of
  // blanks into the bytes went one byte at a time at -O2, a tenth of the call's time.
  runvex::Blob buffer = std::vector<std::uint8_t>();
  Long count = 0;
  ULong overlapped;
  bool read_failed = false;
  for (;;) {
    runvex::set_null(overlapped);
    buffer->assign(kReadSize, static_cast<std::uint8_t>(' '));
    outcome = x.ReadFile(file, buffer, kReadSize, count, overlapped.value_or(0)) ? 1 : 0;
    if (outcome < 1) {
      read_failed = true;
      break;
    }
    if (count.value_or(0) <= 0) break;  // end of the file
    outcome =
        x.CryptHashData(hash.value_or(0), buffer, static_cast<std::uint32_t>(*count), 0) ? 1 : 0;
    if (outcome == 0) {
      read_failed = true;
      break;
    }
  }
  // The file is done with before the digest is asked for.
  held.close_file();
  if (read_failed) return "";

  ULong digest_size = 0;
  ULong length_word = 4;
  if (!x.CryptGetHashParam_number(hash.value_or(0), winapi::HP_HASHSIZE, digest_size, length_word,
                                  0)) {
    return "";
  }
  String digest = runvex::space_string(runvex::to_long(runvex::Double(digest_size.value_or(0))));
  if (!x.CryptGetHashParam_buffer(hash.value_or(0), winapi::HP_HASHVAL, digest, digest_size, 0)) {
    return "";
  }

  const std::string bytes = digest.value_or("");
  const std::int32_t size = runvex::to_long(runvex::Double(digest_size.value_or(0))).value_or(0);
  for (std::int32_t i = 1; i <= size; ++i) {
    // A byte the service did not write counts as zero: no digit.
    const std::uint8_t byte =
        static_cast<std::size_t>(i) <= bytes.size() ? static_cast<std::uint8_t>(bytes[i - 1]) : 0;
    result = runvex::string_concat(result, of_to_hex(byte));
  }
  return result;
}

String nvo_mdll::of_to_hex(Long value) {
  static constexpr char kLetters[] = "abcdef";
  String digits = "";
  if (!value) return digits;
  std::int32_t rest = *value;
  while (*runvex::real_divide(rest, 16.0) > 0) {
    const std::int32_t remainder = rest % 16;
    const String digit = remainder < 10 ? runvex::to_string(Long(remainder))
                                        : String(std::string(1, kLetters[remainder - 10]));
    digits = runvex::string_concat(digit, digits);
    rest /= 16;
  }
  return digits;
}

}  // namespace morvane
