// The script's string operations on UTF-8 text, counted in characters.
#include "runvex/text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "runvex/utf8.h"

namespace runvex {

namespace {

using Byte = unsigned char;

// These run in hot loops (a digest walks a long text one character at a time), so
// ASCII is skipped a word at a time, long runs of it a block at a time, and nothing is
// allocated.
constexpr std::size_t kWord = 8;
constexpr std::size_t kBlock = 64;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
static_assert(kBlock == 8 * kWord, "ascii_block ORs eight words");

inline std::uint64_t load_word(const Byte* p) {
  std::uint64_t w;
  std::memcpy(&w, p, kWord);
  return w;
}

// Whether the kBlock bytes at p are all ASCII.
inline bool ascii_block(const Byte* p) {
  std::uint64_t words[kBlock / kWord];
  std::memcpy(words, p, kBlock);
  const std::uint64_t acc =
      words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7];
  return (acc & kHighBits) == 0;
}

// Index of the first byte in memory order whose high bit is set in mask (mask != 0).
inline std::size_t first_high_byte(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

// Byte length of the character that starts at p (p < end).
inline std::size_t char_width(const Byte* p, const Byte* end) {
  const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
  return utf8::character_width(rest, 0);
}

// Moves p forward over whole characters while fewer than `count` have been skipped and
// p lies before `limit` (<= end); the last character may reach past limit, never past
// end. Returns how many characters it skipped.
inline std::uint64_t advance(const Byte*& p, const Byte* limit, const Byte* end,
                             std::uint64_t count) {
  std::uint64_t skipped = 0;
  while (skipped < count && p < limit) {
    // ASCII bytes are characters one for one, so a run of them is counted in bulk as far
    // as both the byte limit and the character count allow.
    const std::uint64_t room = std::min(count - skipped, static_cast<std::uint64_t>(limit - p));
    const bool ascii_here = *p < 0x80;
    if (ascii_here && room >= kBlock && ascii_block(p)) {
      p += kBlock;
      skipped += kBlock;
    } else if (ascii_here && room >= kWord) {
      const std::uint64_t high = load_word(p) & kHighBits;
      const std::size_t ascii = high == 0 ? kWord : first_high_byte(high);  // >= 1
      p += ascii;
      skipped += ascii;
    } else {
      p += char_width(p, end);
      ++skipped;
    }
  }
  return skipped;
}

// Moves p over up to `count` characters; returns how many it skipped.
inline std::uint64_t skip_chars(const Byte*& p, const Byte* end, std::uint64_t count) {
  return advance(p, end, end, count);
}

// Moves p over whole characters until it reaches target or the first character
// boundary past it; returns how many characters it skipped.
inline std::uint64_t skip_to(const Byte*& p, const Byte* target, const Byte* end) {
  return advance(p, target, end, std::numeric_limits<std::uint64_t>::max());
}

inline const Byte* bytes(const std::string& s) { return reinterpret_cast<const Byte*>(s.data()); }

inline std::uint64_t count_chars(const std::string& s) {
  const Byte* p = bytes(s);
  const Byte* end = p + s.size();
  return skip_to(p, end, end);
}

inline Long saturated_long(std::uint64_t n) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(n, max));
}

// Searches s for needle from the character at (p, position), where p is the byte
// address of that character. Returns the character position of the first match that
// begins and ends on character boundaries, or 0. On a match, p and position are left
// at the match so the caller can go on searching after it.
std::int32_t find_chars(std::string_view s, std::string_view needle, const Byte*& p,
                        std::uint64_t& position) {
  const Byte* begin = reinterpret_cast<const Byte*>(s.data());
  const Byte* end = begin + s.size();
  std::size_t from = static_cast<std::size_t>(p - begin);
  while (true) {
    const std::size_t found = s.find(needle, from);
    if (found == std::string_view::npos) return 0;
    const Byte* match = begin + found;
    position += skip_to(p, match, end);
    if (p != match) {  // the match starts inside a character
      from = static_cast<std::size_t>(p - begin);
      continue;
    }
    const Byte* match_end = match + needle.size();
    const Byte* q = match;
    skip_to(q, match_end, end);
    if (q == match_end) {  // also ends on a boundary
      return position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                 ? std::numeric_limits<std::int32_t>::max()
                 : static_cast<std::int32_t>(position);
    }
    from = found + 1;
  }
}

String from_range(const Byte* first, const Byte* last) {
  return String(std::in_place, reinterpret_cast<const char*>(first),
                static_cast<std::size_t>(last - first));
}

}  // namespace

Long string_length_chars(const String& s) {
  if (!s) return std::nullopt;
  return saturated_long(count_chars(*s));
}

String string_mid_chars(const String& s, Long start, Long length) {
  if (!s || !start || !length) return std::nullopt;
  if (*length <= 0) return std::string();
  // A start below 1 is taken as 1: the characters before the string do not exist,
  // and clipping is kinder than refusing.
  const std::uint64_t skip = *start < 1 ? 0 : static_cast<std::uint64_t>(*start) - 1;
  const Byte* p = bytes(*s);
  const Byte* end = p + s->size();
  if (skip_chars(p, end, skip) < skip) return std::string();
  const Byte* first = p;
  skip_chars(p, end, static_cast<std::uint64_t>(*length));
  return from_range(first, p);
}

String string_mid_chars(const String& s, Long start) {
  if (!s || !start) return std::nullopt;
  const std::uint64_t skip = *start < 1 ? 0 : static_cast<std::uint64_t>(*start) - 1;
  const Byte* p = bytes(*s);
  const Byte* end = p + s->size();
  skip_chars(p, end, skip);
  return from_range(p, end);
}

String string_left_chars(const String& s, Long n) {
  if (!s || !n) return std::nullopt;
  if (*n <= 0) return std::string();
  const Byte* p = bytes(*s);
  const Byte* first = p;
  skip_chars(p, p + s->size(), static_cast<std::uint64_t>(*n));
  return from_range(first, p);
}

String string_right_chars(const String& s, Long n) {
  if (!s || !n) return std::nullopt;
  if (*n <= 0) return std::string();
  const std::uint64_t total = count_chars(*s);
  const std::uint64_t keep = std::min(total, static_cast<std::uint64_t>(*n));
  const Byte* p = bytes(*s);
  const Byte* end = p + s->size();
  skip_chars(p, end, total - keep);
  return from_range(p, end);
}

Boolean string_compare(const String& a, const String& b) {
  if (!a || !b) return std::nullopt;
  return *a == *b;
}

Long position_of(const String& s, const String& needle, Long start) {
  if (!s || !needle || !start) return std::nullopt;
  if (needle->empty()) return 0;
  const std::uint64_t skip = *start < 1 ? 0 : static_cast<std::uint64_t>(*start) - 1;
  const Byte* p = bytes(*s);
  if (skip_chars(p, p + s->size(), skip) < skip) return 0;
  std::uint64_t position = skip + 1;
  return find_chars(*s, *needle, p, position);
}

Long last_position_of(const String& s, const String& needle) {
  if (!s || !needle) return std::nullopt;
  if (needle->empty()) return 0;
  const Byte* p = bytes(*s);
  std::uint64_t position = 1;
  std::int32_t last = 0;
  while (true) {
    const std::int32_t found = find_chars(*s, *needle, p, position);
    if (found == 0) return last;
    last = found;
    // Go on from the next character: occurrences may overlap.
    p += char_width(p, bytes(*s) + s->size());
    ++position;
  }
}

namespace {

// Whether the characters of `chars` repeated are the characters of each copy in
// turn: no character of one copy reaches into the next. Valid UTF-8 always is so; a
// text that ends in a lead byte may not be ("\xB5\xC3" twice holds the character
// C3 B5 across the join).
bool copies_stay_apart(const std::string& chars) {
  if (static_cast<Byte>(chars.back()) < 0x80) return true;  // a copy ends on a character
  std::string two = chars;
  while (two.size() < chars.size() + 4) two += chars;  // what a character can reach
  const Byte* p = bytes(two);
  const Byte* copy_end = p + chars.size();
  skip_to(p, copy_end, p + two.size());
  return p == copy_end;
}

// The first `wanted` characters of `chars` repeated without end, taken one by one.
std::string fill_across_copies(const std::string& chars, std::uint64_t wanted) {
  std::string result;
  std::size_t end = 0;
  for (std::uint64_t counted = 0; counted < wanted; ++counted) {
    // A character is at most 4 bytes, so with 4 bytes in hand it is decided as it is
    // in the endless repetition.
    while (result.size() < end + 4) result += chars;
    end += char_width(bytes(result) + end, bytes(result) + result.size());
  }
  result.resize(end);
  return result;
}

}  // namespace

String fill_string(const String& chars, Long n) {
  if (!chars || !n) return std::nullopt;
  if (*n <= 0 || chars->empty()) return std::string();
  const std::uint64_t wanted = static_cast<std::uint64_t>(*n);
  if (!copies_stay_apart(*chars)) return fill_across_copies(*chars, wanted);
  const std::uint64_t per_copy = count_chars(*chars);
  const std::uint64_t copies = wanted / per_copy;
  const Byte* tail = bytes(*chars);
  skip_chars(tail, tail + chars->size(), wanted % per_copy);
  const std::size_t tail_bytes = static_cast<std::size_t>(tail - bytes(*chars));

  std::string result;
  result.reserve(copies * chars->size() + tail_bytes);
  if (chars->size() == 1) {
    result.assign(copies, chars->front());
  } else {
    for (std::uint64_t i = 0; i < copies; ++i) result.append(*chars);
  }
  result.append(chars->data(), tail_bytes);
  return result;
}

String space_string(Long n) {
  if (!n) return std::nullopt;
  if (*n <= 0) return std::string();
  return std::string(static_cast<std::size_t>(*n), ' ');
}

String trim_left(const String& s) {
  if (!s) return std::nullopt;
  const std::size_t first = s->find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s->substr(first);
}

String trim_right(const String& s) {
  if (!s) return std::nullopt;
  const std::size_t last = s->find_last_not_of(' ');
  if (last == std::string::npos) return std::string();
  return s->substr(0, last + 1);
}

String trim(const String& s) {
  if (!s) return std::nullopt;
  const std::size_t first = s->find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const std::size_t last = s->find_last_not_of(' ');
  return s->substr(first, last - first + 1);
}

String string_concat(const String& a, const String& b) {
  if (!a || !b) return std::nullopt;
  std::string result;
  result.reserve(a->size() + b->size());
  result.append(*a).append(*b);
  return result;
}

namespace detail {

template <class T>
std::string decimal(T value) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string decimal_text(std::int64_t value) { return decimal(value); }
std::string decimal_text(std::uint64_t value) { return decimal(value); }

}  // namespace detail

String to_string(const Integer& value) {
  if (!value) return std::nullopt;
  return detail::decimal_text(static_cast<std::int64_t>(*value));
}

String to_string(const UInt& value) {
  if (!value) return std::nullopt;
  return detail::decimal_text(static_cast<std::uint64_t>(*value));
}

String to_string(const Long& value) {
  if (!value) return std::nullopt;
  return detail::decimal_text(static_cast<std::int64_t>(*value));
}

String to_string(const ULong& value) {
  if (!value) return std::nullopt;
  return detail::decimal_text(static_cast<std::uint64_t>(*value));
}

String to_string(const Double& value) {
  if (!value) return std::nullopt;
  const double v = *value;
  if (std::isnan(v)) return std::string("nan");
  if (std::isinf(v)) return std::string(v < 0 ? "-inf" : "inf");
  // Shortest round-trip text; plain notation where it stays readable.
  const double magnitude = std::fabs(v);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e16);
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, v,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  return std::string(buffer, end);
}

String to_string(const Boolean& value) {
  if (!value) return std::nullopt;
  return std::string(*value ? "true" : "false");
}

}  // namespace runvex
