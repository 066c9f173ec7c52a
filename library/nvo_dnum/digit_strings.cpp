// nvo_dnum's digit-string steps on one-byte characters.
#include "nvo_dnum/digit_strings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvane::digit_strings {

namespace {

// The four digits of each value 0 to 15, most significant first.
constexpr char kGroups[] = "0000000100100011010001010110011110001001101010111100110111101111";
const char* group_digits(std::uint32_t value) { return kGroups + 4 * value; }

// How many of the four digits of a leading group are written: the group's own digits
// without leading zeros, "0" for the value 0.
constexpr int kLeadingDigits[16] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};

// The count of "0" that fills `length` digits up to the next multiple of four.
constexpr int zeros_to_multiple_of_four(int length) { return (4 - length % 4) % 4; }

// The value of the digit string at `p`, `length` a multiple of four, the string being
// one of the class's own and so made of "0" and "1" only. Four digits a round; weights
// of 2^32 and up drop out of the 32-bit sum as they do digit by digit.
std::uint32_t read_own(const char* p, int length) {
  std::uint32_t sum = 0;
  for (int i = 0; i < length; i += 4) {
    const auto group = static_cast<std::uint32_t>((p[i] - '0') * 8 + (p[i + 1] - '0') * 4 +
                                                  (p[i + 2] - '0') * 2 + (p[i + 3] - '0'));
    sum = sum * 16 + group;
  }
  return sum;
}

// The magnitude's 32 digits of `value`, filled with "0" in front, ending at `end`;
// returns how many four-digit groups its digits take (1 for 0), which is its digit
// count taken up to the next multiple of four, divided by four.
int write_magnitude_groups(std::int32_t value, char* end) {
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  int groups = 0;
  for (int k = 1; k <= 8; ++k) {
    groups += magnitude != 0 ? 1 : 0;
    std::memcpy(end - 4 * k, group_digits(magnitude % 16), 4);
    magnitude /= 16;
  }
  return std::max(groups, 1);
}

// The body of `length` digits ending at `end`, the magnitude of a negative value
// (not all "0"), turned in place into its complement plus one. Complement and
// increment in one pass: the "0" digits after the last "1" would complement to "1"
// and go back to "0" with the carry, the last "1" would become "0" and take the
// carry back to "1"; every digit in front of it is complemented.
void complement_plus_one(char* end, int length) {
  int position = length;
  while (end[position - length - 1] == '0') --position;  // stops on the last "1"
  char* body = end - length;
  for (int i = 0; i < position - 1; ++i) body[i] = static_cast<char>('0' + '1' - body[i]);
}

}  // namespace

int write_ulong(std::uint32_t value, char* end) {
  // Step by step: value mod 2 in front of the digits, value halved (the same whole
  // number as value * 0.5 truncated toward zero), until it is 0. Four steps a round:
  // the digits of value mod 16 go in front at once, and of the last round only the
  // steps before value reached 0 count.
  char* p = end;
  for (;;) {
    p -= 4;
    std::memcpy(p, group_digits(value % 16), 4);
    if (value < 16) return static_cast<int>(end - p) - 4 + kLeadingDigits[value];
    value /= 16;
  }
}

int write_long(std::int32_t value, char* end) {
  // The magnitude of -2147483648 is the ulong 2147483648. No branch on the sign, which
  // is as good as random: the character in front of the digits is written either way
  // and counts only as a "-".
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int length = write_ulong(magnitude, end);
  end[-length - 1] = negative ? '-' : '0';
  return length + static_cast<int>(negative);
}

std::optional<std::uint32_t> read(std::string_view digits) {
  // Digit i of n weighs 2^(n-i); the sum is taken modulo 2^32, so weights of 2^32 and
  // up count nothing. Doubling the sum before each digit adds the same weights. The
  // characters are checked first, without a branch on each, since a single one that
  // is not a digit gives the error whatever came before it.
  unsigned not_digits = 0;
  for (const char c : digits) not_digits += static_cast<unsigned char>(c - '0') > 1 ? 1u : 0u;
  if (not_digits != 0) return std::nullopt;
  std::uint32_t sum = 0;
  for (const char c : digits) sum = sum * 2 + static_cast<std::uint32_t>(c - '0');
  return sum;
}

void complement(std::string_view digits, char* out) {
  for (std::size_t i = 0; i < digits.size(); ++i) out[i] = digits[i] == '0' ? '1' : '0';
}

int negate(char* end, int length) {
  char* start = end - length;
  if (length >= 4 && std::memcmp(start, "0000", 4) == 0) return length;

  // The first four characters, whatever they are, are the sign group of a negative
  // value: complement the body and add one.
  const int body_length = std::max(length - 4, 0);
  char* body = end - body_length;
  complement({body, static_cast<std::size_t>(body_length)}, body);
  // Add one: the "1" digits after the last "0" become "0" and that "0" becomes "1";
  // with no "0" at all, every digit becomes "0" and a "1" is carried in front.
  int position = body_length;
  while (position > 0 && body[position - 1] != '0') body[--position] = '0';
  char* incremented = body;
  int incremented_length = body_length;
  if (position > 0) {
    body[position - 1] = '1';
  } else if (body_length > 0) {
    *--incremented = '1';
    ++incremented_length;
  }
  const int zeros = zeros_to_multiple_of_four(incremented_length);
  for (int i = 1; i <= zeros; ++i) incremented[-i] = '0';
  std::memcpy(incremented - zeros - 4, "1111", 4);
  return 4 + zeros + incremented_length;
}

std::int32_t combine(std::int32_t a, std::int32_t b, DigitRule rule) {
  // The magnitudes' digits, filled with "0" in front to 32 digits: the last `width`
  // of them are the digits filled to the width, whatever the width turns out to be.
  Buffer forms[2];
  const int groups = std::max(write_magnitude_groups(a, forms[0].end()),
                              write_magnitude_groups(b, forms[1].end()));
  // The width: the longer magnitude's digit count up to the next multiple of four.
  const int width = 4 * groups;
  const int length = width + 4;

  // Magnitude forms of width + 4 characters, turned into complement forms: a negative
  // value's body complemented, plus one; a form beginning "0000" stays unchanged.
  const std::int32_t values[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    char* end = forms[k].end();
    // The four characters in front of 32 digits are the only ones not yet written.
    std::memcpy(end - 36, "0000", 4);
    std::memcpy(end - length, values[k] < 0 ? "1111" : "0000", 4);
    if (values[k] < 0) complement_plus_one(end, width);
  }

  // One digit of the result for each position. The digits are "0" and "1", so "1"
  // for both is the larger of the two characters, "1" for either the smaller one.
  // All 36 places are worked, a fixed count the compiler turns into a few vector
  // steps; only the last `length` are the result.
  Buffer result;
  const char* x = forms[0].end() - 36;
  const char* y = forms[1].end() - 36;
  char* out = result.end() - 36;
  switch (rule) {
    case DigitRule::both_one:
      for (int i = 0; i < 36; ++i) out[i] = std::min(x[i], y[i]);
      break;
    case DigitRule::any_one:
      for (int i = 0; i < 36; ++i) out[i] = std::max(x[i], y[i]);
      break;
    case DigitRule::one_differs:
      for (int i = 0; i < 36; ++i) out[i] = x[i] != y[i] ? '1' : '0';
      break;
  }

  // Back to the magnitude form; its sign group tells the sign. A result that begins
  // with "0000" is its own magnitude form.
  result.length = length;
  if (std::memcmp(result.end() - length, "0000", 4) == 0) {
    return static_cast<std::int32_t>(read_own(result.end() - width, width));
  }
  result.length = negate(result.end(), length);
  // The negation wrote "1111" and a body whose length is a multiple of four.
  const std::uint32_t magnitude = read_own(result.end() - (result.length - 4), result.length - 4);
  // Times -1, wrapping: a magnitude of 2147483648 stays -2147483648.
  return static_cast<std::int32_t>(0u - magnitude);
}

}  // namespace morvane::digit_strings
