// runvex/text.h: the script's string operations, counted in characters.
//
// A `string` holds UTF-8. A character is one code point of a well-formed UTF-8
// sequence; a byte that does not start a well-formed sequence (a stray continuation
// byte, a truncated or overlong sequence, a surrogate, a code above U+10FFFF) is one
// character on its own. No operation alters or drops bytes, so cutting a string into
// pieces and joining them again gives back the same bytes. Positions count from 1.
// runvex/utf8.h reads text one such character at a time.
// Any null argument gives a null result.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "runvex/types.h"

namespace runvex {

// Number of characters; saturates at the largest `long`.
Long string_length_chars(const String& s);

// Up to `length` characters from position `start`; "" when `start` lies past the end
// or `length` is below 1. A start below 1 counts as 1. The overload without a length
// goes to the end.
String string_mid_chars(const String& s, Long start, Long length);
String string_mid_chars(const String& s, Long start);

// The first / last `n` characters; the whole string when it is shorter, "" for n <= 0.
String string_left_chars(const String& s, Long n);
String string_right_chars(const String& s, Long n);

// Whether the two strings are equal, byte for byte.
Boolean string_compare(const String& a, const String& b);

// Character position of the first occurrence of `needle` that begins at or after
// `start` (below 1 counts as 1); 0 when there is none or `needle` is empty. An
// occurrence counts only where it begins and ends on character boundaries.
Long position_of(const String& s, const String& needle, Long start = 1);

// Character position of the last occurrence of `needle`; 0 when there is none or
// `needle` is empty.
Long last_position_of(const String& s, const String& needle);

// A string of exactly `n` characters made by repeating `chars`, the last copy cut by
// characters; "" for n <= 0 or empty `chars`. Where the last bytes of one copy and the
// first of the next make one character (text that is not UTF-8), that character
// counts once, and the result holds the first `n` characters of the repetition.
String fill_string(const String& chars, Long n);

// `n` spaces; "" for n <= 0.
String space_string(Long n);

// Leading and/or trailing spaces (U+0020 only) removed.
String trim(const String& s);
String trim_left(const String& s);
String trim_right(const String& s);

// `a` followed by `b`.
String string_concat(const String& a, const String& b);

// Decimal text of a number. A double gives the shortest text that reads back to the
// same value, without trailing zeros ("0.5", "3"), in plain notation for magnitudes
// from 1e-6 up to 1e16 and in exponent notation beyond ("1e+20"). A boolean gives
// "true" or "false".
String to_string(const Integer& value);
String to_string(const UInt& value);
String to_string(const Long& value);
String to_string(const ULong& value);
String to_string(const Double& value);
String to_string(const Boolean& value);

namespace detail {
std::string decimal_text(std::int64_t value);
std::string decimal_text(std::uint64_t value);
}  // namespace detail

// A plain C++ number (an int literal, say) would convert to every nullable type above
// equally well; this overload takes it as it is, so such calls are not ambiguous.
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char>)
String to_string(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return to_string(Boolean(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return to_string(Double(static_cast<double>(value)));
  } else if constexpr (std::is_signed_v<T>) {
    return detail::decimal_text(static_cast<std::int64_t>(value));
  } else {
    return detail::decimal_text(static_cast<std::uint64_t>(value));
  }
}

}  // namespace runvex
