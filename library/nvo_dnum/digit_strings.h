// The steps of nvo_dnum's digit-string arithmetic on plain character buffers, in
// which every character is one byte: the digit strings that the class writes itself,
// and callers' texts brought to one byte a character.
//
// A string is kept at the end of its buffer, so that filling in front ("0" to a
// width, a sign group, "1" to 32 digits) writes only the new characters and a
// string cut after its first characters stays where it is. Nothing here allocates:
// a digest runs hundreds of thousands of these steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane::digit_strings {

// Room for any digit string that the class writes itself: a working form of a sign
// group and 32 digits, and the carry and filling of its negation.
inline constexpr int kCapacity = 48;

// A digit string of the class's own, at the end of a buffer on the stack.
struct Buffer {
  char text[kCapacity];  // ends with the string; what lies in front is scratch
  int length = 0;
  char* end() { return text + kCapacity; }
  std::string_view view() const {
    return {text + kCapacity - length, static_cast<std::size_t>(length)};
  }
};

// The digits of `value`, most significant first, "0" for 0, written so that they end
// at `end`; returns their count (at most 32).
int write_ulong(std::uint32_t value, char* end);
// As write_ulong, a negative value as "-" and the digits of its magnitude (at most 33);
// the character in front of the digits is written also for a value that is not
// negative, so the buffer needs room for 33 characters before `end`.
int write_long(std::int32_t value, char* end);
// The sum of the weights 2^(n-i) of the "1" digits modulo 2^32 (weights of 2^32 and
// up count nothing); nullopt when a character is neither "0" nor "1".
std::optional<std::uint32_t> read(std::string_view digits);
// "0" becomes "1", every other character "0"; `out` may be `digits` itself.
void complement(std::string_view digits, char* out);
// Turns the working form of `length` characters that ends at `end` into its other
// form, in place, and returns the new length; a form starting "0000" stays as it is.
// The buffer needs room for 4 characters in front of the form.
int negate(char* end, int length);

// The rule by which AND, OR and XOR make one digit of two.
enum class DigitRule { both_one, any_one, one_differs };

// a AND/OR/XOR b worked out on their working forms.
std::int32_t combine(std::int32_t a, std::int32_t b, DigitRule rule);

}  // namespace morvane::digit_strings
