// nvo_mps: 32-bit word arithmetic for MD5 (addition, shifts, rotation, the round
// functions and steps, hex output), AND/OR/XOR going through nvo_dnum.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "nvo_mps/nvo_mps.h"
#include "runvex/arithmetic.h"
#include "runvex/text.h"

namespace morvane {

using runvex::Long;
using runvex::String;

namespace {

// The complement of a word as -(w + 1), which is the bitwise complement of every long.
Long complement(Long w) { return runvex::sub(Long(-1), w); }

// 2^n for n from 0 to 30 as doubles, each twice the one before: what ldexp gives.
constexpr std::array<double, 31> kPowersOfTwo = [] {
  std::array<double, 31> powers{};
  double power = 1.0;
  for (double& p : powers) {
    p = power;
    power *= 2.0;
  }
  return powers;
}();

// A double from 0 up to 2^32 stored into a long: its whole part taken modulo 2^32, as
// the runtime stores any double, without the general path's remainder.
std::int32_t store_in_long(double value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

Long nvo_mps::of_add(Long a, Long b) { return runvex::add(a, b); }

Long nvo_mps::of_pow2(Long n) {
  if (!n || *n < 0 || *n > 30) return 0;
  // Below 2^31: the whole number is the double itself.
  return static_cast<std::int32_t>(kPowersOfTwo[static_cast<std::size_t>(*n)]);
}

Long nvo_mps::of_low_mask(Long n) {
  if (!n || *n < 0 || *n > 30) return 0;
  return runvex::truncate_to<std::int32_t>(std::ldexp(1.0, *n + 1) - 1.0);
}

Long nvo_mps::word_pattern(Long value) {
  if (!value || *value >= 0) return value;
  // Two's complement written out: the magnitude's digits (after the "-")
  // complemented, plus one, and filled with "1" in front to 32 digits.
  digit_strings::Buffer written;
  inv_dnum->long_to_bin(*value, written);
  digit_strings::Buffer digits;
  inv_dnum->bin_not(written.view().substr(1), digits);
  char* first = digits.end() - digits.length;
  int last_zero = digits.length;  // position from 1; 0 when there is none
  while (last_zero > 0 && first[last_zero - 1] != '0') --last_zero;
  if (last_zero > 0) {
    first[last_zero - 1] = '1';
    std::memset(first + last_zero, '0', static_cast<std::size_t>(digits.length - last_zero));
  } else {
    std::memset(first, '0', static_cast<std::size_t>(digits.length));
  }
  // A magnitude has at most 32 digits.
  std::memset(digits.end() - 32, '1', static_cast<std::size_t>(32 - digits.length));
  digits.length = 32;
  return inv_dnum->bin_to_long(digits.view());
}

Long nvo_mps::of_shift_left(Long value, Long count) {
  if (!value) return std::nullopt;
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const Long product = runvex::mul(word_pattern(value), of_pow2(count));
  return inv_dnum->of_and(product, -1);
}

Long nvo_mps::of_shift_right(Long value, Long count) {
  if (!value) return std::nullopt;
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const std::int32_t pattern = word_pattern(value).value_or(0);
  const double unsigned_value = pattern < 0 ? pattern + 4294967296.0 : pattern;
  // A count outside 0 to 30 has no power of two: the divisor is 0 (20501), and where
  // the runtime goes on the quotient is 0.
  const Long divisor = of_pow2(count);
  const runvex::Double quotient = runvex::real_divide(unsigned_value, *divisor);
  return inv_dnum->of_and(store_in_long(*quotient), -1);
}

Long nvo_mps::of_rotate_left(Long value, Long count) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const Long left = of_shift_left(value, count);
  const Long right = of_shift_right(value, runvex::sub(Long(32), count));
  return inv_dnum->of_or(left, right);
}

Long nvo_mps::of_f(Long x, Long y, Long z) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const Long xy = inv_dnum->of_and(x, y);
  const Long not_x_z = inv_dnum->of_and(complement(x), z);
  return inv_dnum->of_or(xy, not_x_z);
}

Long nvo_mps::of_g(Long x, Long y, Long z) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const Long xz = inv_dnum->of_and(x, z);
  const Long y_not_z = inv_dnum->of_and(y, complement(z));
  return inv_dnum->of_or(xz, y_not_z);
}

Long nvo_mps::of_h(Long x, Long y, Long z) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  return inv_dnum->of_xor(inv_dnum->of_xor(x, y), z);
}

Long nvo_mps::of_i(Long x, Long y, Long z) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  return inv_dnum->of_xor(y, inv_dnum->of_or(x, complement(z)));
}

namespace {

// One MD5 step around a round function: b + rotl(a + round(b, c, d) + x + t, s).
template <class Round>
Long step(nvo_mps& self, Round round, Long a, Long b, Long c, Long d, Long x, Long s, Long t) {
  Long r = (self.*round)(b, c, d);
  r = self.of_add(r, x);
  r = self.of_add(r, t);
  r = self.of_add(a, r);
  r = self.of_rotate_left(r, s);
  return self.of_add(r, b);
}

}  // namespace

Long nvo_mps::of_ff(Long a, Long b, Long c, Long d, Long x, Long s, Long t) {
  return step(*this, &nvo_mps::of_f, a, b, c, d, x, s, t);
}

Long nvo_mps::of_gg(Long a, Long b, Long c, Long d, Long x, Long s, Long t) {
  return step(*this, &nvo_mps::of_g, a, b, c, d, x, s, t);
}

Long nvo_mps::of_hh(Long a, Long b, Long c, Long d, Long x, Long s, Long t) {
  return step(*this, &nvo_mps::of_h, a, b, c, d, x, s, t);
}

Long nvo_mps::of_ii(Long a, Long b, Long c, Long d, Long x, Long s, Long t) {
  return step(*this, &nvo_mps::of_i, a, b, c, d, x, s, t);
}

String nvo_mps::of_word_to_hex(Long w) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f"};
  auto digit = [](std::int32_t half) -> String {
    if (half < 10) return runvex::to_string(half);
    return String(kLetters[half - 10]);
  };
  String hex = std::string();
  for (std::int32_t i = 0; i < 4; ++i) {
    // Byte i, from the lowest: the high half first, then the low half.
    const Long byte = inv_dnum->of_and(of_shift_right(w, 8 * i), 255);
    if (!byte) return std::nullopt;
    const runvex::Integer high = runvex::integer_part(runvex::real_multiply(*byte, 0.0625));
    hex = runvex::string_concat(hex, digit(*high));
    hex = runvex::string_concat(hex, digit(*byte % 16));
  }
  return hex;
}

}  // namespace morvane
