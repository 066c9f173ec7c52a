// nvo_mdll: the MD5 digest of a file's contents, computed by the system's
// cryptographic hash service.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "runvex/object.h"
#include "runvex/types.h"
#include "winapi/kernel32.h"

namespace morvane {

// The file passes through one read buffer of kReadSize bytes whatever its size.
// Every failure gives "" and releases what the call holds at that point; the caller
// is not told which step failed.
class nvo_mdll : public runvex::Object {
 public:
  static constexpr std::uint32_t kReadSize = 32768;

  // The system functions the class declares, in the shapes in which it calls them.
  // A program gets the system's own (`system()`); tests put others in their place.
  struct ExternalFunctions {
    std::function<bool(runvex::ULong& context, const runvex::String& container,
                       const runvex::String& provider, std::uint32_t provider_type,
                       std::uint32_t flags)>
        CryptAcquireContextA;
    std::function<bool(std::uint32_t context, std::uint32_t flags)> CryptReleaseContext;
    std::function<bool(std::uint32_t context, std::uint32_t algorithm, std::uint32_t key,
                       std::uint32_t flags, runvex::ULong& hash)>
        CryptCreateHash;
    std::function<bool(std::uint32_t hash)> CryptDestroyHash;
    std::function<bool(std::uint32_t hash, const runvex::Blob& data, std::uint32_t length,
                       std::uint32_t flags)>
        CryptHashData;
    // The buffer form: the digest's bytes land in a text.
    std::function<bool(std::uint32_t hash, std::uint32_t parameter, runvex::String& data,
                       runvex::ULong& length, std::uint32_t flags)>
        CryptGetHashParam_buffer;
    // The number form: the digest size.
    std::function<bool(std::uint32_t hash, std::uint32_t parameter, runvex::ULong& data,
                       runvex::ULong& length, std::uint32_t flags)>
        CryptGetHashParam_number;
    std::function<std::int32_t(const runvex::String& path, std::uint32_t access,
                               std::uint32_t share_mode,
                               const winapi::s_security_attributes* security_attributes,
                               std::uint32_t creation_disposition,
                               std::uint32_t flags_and_attributes, std::int32_t template_file)>
        CreateFileA;
    std::function<bool(std::int32_t file, runvex::Blob& buffer, std::uint32_t bytes_to_read,
                       runvex::Long& bytes_read, std::uint32_t overlapped)>
        ReadFile;
    // Declared with the class; its own functions never move the file position.
    std::function<std::uint32_t(std::int32_t file, std::int32_t distance,
                                std::int32_t* distance_high, std::uint32_t move_method)>
        SetFilePointer;
    std::function<bool(std::int32_t handle)> CloseHandle;

    static ExternalFunctions system();
  };

  nvo_mdll() : nvo_mdll(ExternalFunctions::system()) {}
  explicit nvo_mdll(ExternalFunctions externals) : externals_(std::move(externals)) {}

  std::string_view class_name() const override { return "nvo_mdll"; }

  // The digest of the file's contents: each digest byte in the service's order, written
  // by of_to_hex and joined without separators (a zero byte gives no digit, a byte
  // below 16 one digit), so the text is 0 to 32 characters long. "" on any failure: an
  // empty path, no such file, or a refusal of the service or of the file system.
  runvex::String of_md5_file(runvex::String path);

  // The value's hexadecimal digits in lower case, without leading zeros; "" for 0, for
  // a negative value and for null.
  runvex::String of_to_hex(runvex::Long value);

 private:
  ExternalFunctions externals_;
};

}  // namespace morvane
