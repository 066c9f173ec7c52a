// nvo_dnum's digit-string steps on one-byte characters.
#include "nvo_dnum/digit_strings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvane::digit_strings {

namespace {

// Entry m is 2^(63-m) truncated to 32 bits: nothing for m below 32, then 2^31 down
// to 1.
constexpr std::array<std::uint32_t, 64> kWeights = [] {
  std::array<std::uint32_t, 64> weights{};
  std::uint32_t w = 1;
  for (std::size_t m = weights.size(); m-- > 32;) {
    weights[m] = w;
    w *= 2;
  }
  return weights;
}();

// The count of "0" that fills `length` digits up to the next multiple of four.
constexpr int zeros_to_multiple_of_four(int length) { return (4 - length % 4) % 4; }

// One digit of the result for each position: "1" where the rule holds for the two
// digits being "1".
template <class Rule>
void apply(const char* x, const char* y, int length, char* out, Rule rule) {
  for (int i = 0; i < length; ++i) out[i] = rule(x[i] == '1', y[i] == '1') ? '1' : '0';
}

// The digits of `value` at the end of `form` with the "-" of a negative value
// dropped, and "0" in front of them up to the buffer's start, so that the form of
// any width is there but for its sign group.
void write_magnitude(std::int32_t value, Buffer& form) {
  std::memset(form.text, '0', sizeof form.text);
  form.length = write_long(value, form.end()) - static_cast<int>(value < 0);
  form.end()[-form.length - 1] = '0';  // where a negative value's "-" was
}

// The magnitude form of `width` digits: the filled digits and the sign group.
void fill_magnitude_form(std::int32_t value, int width, Buffer& form) {
  std::memcpy(form.end() - width - 4, value < 0 ? "1111" : "0000", 4);
  form.length = width + 4;
}

}  // namespace

int write_ulong(std::uint32_t value, char* end) {
  // Step by step: value mod 2 in front of the digits, value halved (the same whole
  // number as value * 0.5 truncated toward zero), until it is 0. Two steps a round:
  // the digits of value mod 4 go in front at once, and the round stops after its
  // first step when that one leaves 0.
  static constexpr char kPairs[4][2] = {{'0', '0'}, {'0', '1'}, {'1', '0'}, {'1', '1'}};
  char* p = end;
  for (;;) {
    p -= 2;
    std::memcpy(p, kPairs[value % 4], 2);
    if (value < 2) return static_cast<int>(end - p) - 1;  // the first step left 0
    value /= 4;
    if (value == 0) return static_cast<int>(end - p);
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
  // Digit j of n weighs 2^(n-1-j), table entry 64 - n + j; digits more than
  // 64 from the end weigh nothing. A weight is multiplied by 0 or 1 rather than
  // chosen: the digits of a word are as good as random, and a branch on each would
  // be guessed wrong half the time.
  const std::size_t n = digits.size();
  unsigned char not_digit = 0;
  for (const char c : digits) not_digit |= static_cast<unsigned char>(c - '0') > 1 ? 1 : 0;
  if (not_digit != 0) return std::nullopt;
  const std::string_view weighed = digits.substr(n > kWeights.size() ? n - kWeights.size() : 0);
  const std::size_t first_entry = kWeights.size() - weighed.size();
  std::uint32_t sum = 0;
#pragma GCC unroll 8
  for (std::size_t k = 0; k < weighed.size(); ++k) {
    sum += kWeights[first_entry + k] * static_cast<std::uint32_t>(weighed[k] == '1');
  }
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
  // The width: the longer magnitude's digit count up to the next multiple of four.
  Buffer forms[2];
  write_magnitude(a, forms[0]);
  write_magnitude(b, forms[1]);
  const int longest = std::max(forms[0].length, forms[1].length);
  const int width = longest + zeros_to_multiple_of_four(longest);

  // Magnitude forms of width + 4 characters, turned into complement forms.
  fill_magnitude_form(a, width, forms[0]);
  fill_magnitude_form(b, width, forms[1]);
  for (Buffer& form : forms) form.length = negate(form.end(), form.length);

  Buffer result;
  result.length = width + 4;
  const char* x = forms[0].end() - result.length;
  const char* y = forms[1].end() - result.length;
  char* out = result.end() - result.length;
  switch (rule) {
    case DigitRule::both_one:
      apply(x, y, result.length, out, [](bool p, bool q) { return p && q; });
      break;
    case DigitRule::any_one:
      apply(x, y, result.length, out, [](bool p, bool q) { return p || q; });
      break;
    case DigitRule::one_differs:
      apply(x, y, result.length, out, [](bool p, bool q) { return p != q; });
      break;
  }

  // Back to the magnitude form; its sign group tells the sign.
  result.length = negate(result.end(), result.length);
  const std::string_view magnitude = result.view();
  const bool negative = magnitude.substr(0, 4) == "1111";
  const auto value = static_cast<std::int32_t>(read(magnitude.substr(4)).value_or(4294967295u));
  // Times -1, wrapping: a magnitude of 2147483648 stays -2147483648.
  return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

}  // namespace morvane::digit_strings
