// Text from a code page to UTF-16: UTF-8 decoded directly, other code pages through iconv.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "last_error.h"
#include "runvex/utf8.h"
#include "winapi/kernel32.h"

namespace winapi {

namespace {

constexpr char16_t replacement_character = 0xFFFD;

bool is_utf8(std::uint32_t code_page) {
  return code_page == CP_ACP || code_page == CP_THREAD_ACP || code_page == CP_UTF8;
}

std::string iconv_name(std::uint32_t code_page) { return "CP" + std::to_string(code_page); }

// UTF-8 to UTF-16 without a converter: the same units as iconv gives, an undecodable
// byte as U+FFFD on its own. Counts the units first and writes only when they all fit,
// so a failure writes nothing. Answers the count, or -1 with the error left.
std::int64_t convert_utf8(const char* text, std::size_t length, bool strict, char16_t* target,
                          std::int32_t capacity) {
  // The runtime's decoder refuses a byte exactly where iconv stops with EILSEQ or
  // EINVAL, so both paths give the same units.
  const std::string_view bytes(text, length);
  std::int64_t count = 0;
  for (std::size_t i = 0; i < length;) {
    const std::optional<runvex::utf8::Sequence> sequence = runvex::utf8::decode(bytes, i);
    if (!sequence && strict) {
      detail::fail(ERROR_NO_UNICODE_TRANSLATION);
      return -1;
    }
    count += sequence && sequence->code > 0xFFFF ? 2 : 1;
    i += sequence ? sequence->width : 1;
  }
  if (capacity == 0 || count > capacity) return count;
  char16_t* out = target;
  for (std::size_t i = 0; i < length;) {
    const std::optional<runvex::utf8::Sequence> sequence = runvex::utf8::decode(bytes, i);
    if (!sequence) {
      *out++ = replacement_character;
      ++i;
      continue;
    }
    char32_t code = sequence->code;
    if (code > 0xFFFF) {
      code -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(code);
    }
    i += sequence->width;
  }
  return count;
}

// One converter per code page and thread, opened on first use: the character code
// of a digest converts one character at a time.
class Converters {
 public:
  ~Converters() {
    for (auto& [code_page, converter] : open_) iconv_close(converter);
  }

  // The converter to native UTF-16, reset; nothing for an unknown code page.
  std::optional<iconv_t> get(std::uint32_t code_page) {
    auto found = open_.find(code_page);
    if (found == open_.end()) {
      const char* target = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
      const iconv_t converter = iconv_open(target, iconv_name(code_page).c_str());
      if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
      found = open_.emplace(code_page, converter).first;
    }
    iconv(found->second, nullptr, nullptr, nullptr, nullptr);
    return found->second;
  }

 private:
  std::map<std::uint32_t, iconv_t> open_;
};

// Converts all of `text`; an undecodable byte becomes U+FFFD unless `strict`.
// Answers false with the error left when the text cannot be converted.
bool convert(iconv_t converter, const char* text, std::size_t length, bool strict,
             std::u16string& units) {
  units.clear();
  char16_t block[256];
  char* in = const_cast<char*>(text);
  std::size_t in_left = length;
  while (in_left > 0) {
    char* out = reinterpret_cast<char*>(block);
    std::size_t out_left = sizeof block;
    const std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    const int error = errno;
    units.append(block, (sizeof block - out_left) / sizeof(char16_t));
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    if (error != EILSEQ && error != EINVAL) return detail::fail(ERROR_NO_UNICODE_TRANSLATION);
    // An invalid sequence, or one cut off at the end.
    if (strict) return detail::fail(ERROR_NO_UNICODE_TRANSLATION);
    units.push_back(replacement_character);
    ++in;
    --in_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any state the converter still holds.
  char* out = reinterpret_cast<char*>(block);
  std::size_t out_left = sizeof block;
  iconv(converter, nullptr, nullptr, &out, &out_left);
  units.append(block, (sizeof block - out_left) / sizeof(char16_t));
  return true;
}

}  // namespace

std::int32_t MultiByteToWideChar(std::uint32_t code_page, std::uint32_t flags, const char* text,
                                 std::int32_t text_length, char16_t* target,
                                 std::int32_t target_capacity) {
  if (text == nullptr || text_length == 0 || text_length < -1 || target_capacity < 0 ||
      (target == nullptr && target_capacity > 0)) {
    detail::fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) {
    detail::fail(ERROR_INVALID_FLAGS);
    return 0;
  }
  // -1: the text up to and with its zero byte.
  const std::size_t length =
      text_length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(text_length);
  if (is_utf8(code_page)) {
    // The runtime's own encoding: a digest converts every character of its text, one
    // at a time, so this path opens nothing and allocates nothing.
    const std::int64_t count =
        convert_utf8(text, length, (flags & MB_ERR_INVALID_CHARS) != 0, target, target_capacity);
    if (count < 0) return 0;
    if (count > INT32_MAX) {
      detail::fail(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    if (target_capacity > 0 && count > target_capacity) {
      detail::fail(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    return static_cast<std::int32_t>(count);
  }
  static thread_local Converters converters;
  const std::optional<iconv_t> converter = converters.get(code_page);
  if (!converter) {
    detail::fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string units;
  if (!convert(*converter, text, length, (flags & MB_ERR_INVALID_CHARS) != 0, units)) return 0;
  if (units.size() > static_cast<std::size_t>(INT32_MAX)) {
    detail::fail(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const auto count = static_cast<std::int32_t>(units.size());
  if (target_capacity == 0) return count;
  if (count > target_capacity) {
    detail::fail(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(units.begin(), units.end(), target);
  return count;
}

std::int32_t MultiByteToWideChar(std::uint32_t code_page, std::uint32_t flags,
                                 const runvex::String& text, std::int32_t text_length,
                                 runvex::Long& target, std::int32_t target_capacity) {
  // The text is never read past its end (and its zero byte).
  if (!text || (text_length > 0 && static_cast<std::size_t>(text_length) > text->size())) {
    detail::fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char16_t units[2] = {0, 0};
  const std::int32_t capacity = target_capacity > 2 ? 2 : target_capacity;
  const std::int32_t count =
      MultiByteToWideChar(code_page, flags, text->c_str(), text_length, units, capacity);
  if (count <= 0 || capacity == 0) return count;
  // The long's bytes in memory hold the units in order: the first in its low half.
  auto pattern = static_cast<std::uint32_t>(target.value_or(0));
  pattern = (pattern & 0xFFFF0000u) | units[0];
  if (count == 2) pattern = (pattern & 0x0000FFFFu) | (static_cast<std::uint32_t>(units[1]) << 16);
  target = static_cast<std::int32_t>(pattern);
  return count;
}

}  // namespace winapi
