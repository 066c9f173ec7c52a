// Tests of nvo_dnum: the digit-string conversions, complement and negation, and AND,
// OR and XOR against the machine's own bitwise operations.
#include "nvo_dnum/nvo_dnum.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

using runvex::Long;
using runvex::String;
using runvex::ULong;

// The extremes of the 32-bit Long, used as edge cases throughout.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::string ones(std::size_t n) { return std::string(n, '1'); }
std::string zeros(std::size_t n) { return std::string(n, '0'); }

// gtest builds a new fixture for each test, so every test works on its own nvo_dnum.
class NvoDnumTest : public ::testing::Test {
 protected:
  runvex::Ref<nvo_dnum> dnum = runvex::create<nvo_dnum>();
};

// Digits are written without leading zeros, "0" for zero, and a negative Long as "-" before the
// digits of its magnitude; kMin's magnitude 2^31 needs 32 digits, "1" and 31 zeros. A null
// argument gives null.
TEST_F(NvoDnumTest, NumbersToDigits) {
  EXPECT_EQ(dnum->of_ulong_to_bin(0u), "0");
  EXPECT_EQ(dnum->of_ulong_to_bin(5u), "101");
  EXPECT_EQ(dnum->of_ulong_to_bin(4294967295u), ones(32));
  EXPECT_EQ(dnum->of_ulong_to_bin(2147483648u), std::string("1") + zeros(31));
  EXPECT_EQ(dnum->of_ulong_to_bin(ULong()), std::nullopt);

  EXPECT_EQ(dnum->of_long_to_bin(0), "0");
  EXPECT_EQ(dnum->of_long_to_bin(6), "110");
  EXPECT_EQ(dnum->of_long_to_bin(-6), "-110");
  EXPECT_EQ(dnum->of_long_to_bin(-1), "-1");
  EXPECT_EQ(dnum->of_long_to_bin(kMax), ones(31));
  EXPECT_EQ(dnum->of_long_to_bin(kMin), "-1" + zeros(31));
  EXPECT_EQ(dnum->of_long_to_bin(Long()), std::nullopt);
}

// Every digit count from 1 to 32, against the value's binary digits.
TEST_F(NvoDnumTest, DigitsOfEveryLengthReadBack) {
  // A fixed seed keeps the middle value of each width the same from run to run.
  std::mt19937 random(2101);
  for (int bits = 1; bits <= 32; ++bits) {
    // low = 2^(bits-1) is the smallest value with exactly bits digits and 2*low-1 the largest; the
    // third value lies between them. The 64-bit type keeps 2*low-1 from overflowing at bits = 32.
    const std::uint64_t low = std::uint64_t{1} << (bits - 1);
    for (std::uint64_t value : {low, 2 * low - 1, low + random() % low}) {
      const auto v = static_cast<std::uint32_t>(value);
      // bitset writes all 32 digits; dropping the first 32-bits characters removes the leading
      // zeros, e.g. bits = 3, v = 5 gives "101".
      const std::string expected = std::bitset<32>(v).to_string().substr(32 - bits);
      ASSERT_EQ(dnum->of_ulong_to_bin(v), expected) << v;
      ASSERT_EQ(dnum->of_bin_to_ulong(expected), v);
      const auto signed_value = static_cast<std::int32_t>(v);
      // Values with bit 31 set turn negative when cast, and of_long_to_bin writes those in
      // sign-and-magnitude form, so only positive values are compared against the unsigned digits.
      if (signed_value > 0) {
        ASSERT_EQ(dnum->of_long_to_bin(signed_value), expected);
        ASSERT_EQ(dnum->of_long_to_bin(-signed_value), std::string("-") + expected);
      }
    }
  }
}

// Each digit string is read both ways: the same 32-bit pattern as ULong and as Long, so 32 ones
// give 4294967295 and -1.
TEST_F(NvoDnumTest, DigitsToNumbers) {
  struct Case {
    std::string digits;
    std::uint32_t as_ulong;
    std::int32_t as_long;
  };
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"101", 5, 5},
      {"0000101", 5, 5},
      {ones(32), 4294967295u, -1},
      {std::string("1") + zeros(31), 2147483648u, kMin},
      {std::string("0") + ones(31), 2147483647u, kMax},
      // Not a digit, wherever it stands: the error value.
      {"10x", 4294967295u, -1},
      {"1a", 4294967295u, -1},
      {"-101", 4294967295u, -1},
      {" 101", 4294967295u, -1},
      {"101 ", 4294967295u, -1},
      {"1\xe4\xb8\xad", 4294967295u, -1},
      // Past 32 digits the weights 2^32 and up wrap to nothing.
      {std::string("1") + zeros(32), 0, 0},
      {"11" + zeros(31), 2147483648u, kMin},
      {ones(70), 4294967295u, -1},
      {"x" + zeros(70), 4294967295u, -1},
  };
  // Worked past 32 digits: "11" + 31 zeros is 2^32 + 2^31; the 2^32 weight wraps to 0, leaving
  // 2^31, which is 2147483648 unsigned and kMin signed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(dnum->of_bin_to_ulong(c.digits), c.as_ulong);
    EXPECT_EQ(dnum->of_bin_to_long(c.digits), c.as_long);
  }
  // A null string gives null from both readers, not the error value.
  EXPECT_EQ(dnum->of_bin_to_ulong(String()), std::nullopt);
  EXPECT_EQ(dnum->of_bin_to_long(String()), std::nullopt);
}

// '0' turns into '1' and every other character, '-', '2' or a letter included, turns into '0', one
// output digit per character: "-101" gives "0010".
TEST_F(NvoDnumTest, ComplementCountsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0101", "1010"},
      {"", ""},
      {"-101", "0010"},
      {"12a0", "0001"},
      // A Chinese character is one character, and not "0".
      {"0\xe4\xb8\xad"
       "1",
       "100"},
  };
  // The three-byte Chinese character yields a single digit, so "0", the character and "1" give
  // three digits, "100".
  for (const auto& [digits, expected] : cases) {
    EXPECT_EQ(dnum->of_bin_not(digits), expected) << digits;
  }
  EXPECT_EQ(dnum->of_bin_not(String()), std::nullopt);
}

// The first four characters pick the form: "0000" leaves the text as it was; any other start is
// read as a sign group and the rest is negated, e.g. "11110110": body 0110, complement 1001, plus
// one 1010, giving "11111010". Inputs of four characters or fewer that are not "0000" give "1111".
TEST_F(NvoDnumTest, NegationTurnsOneWorkingFormIntoTheOther) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00000110", "00000110"},
      {"0000", "0000"},
      {"0000x1", "0000x1"},  // a "0000" start comes back as it was
      {"11110110", "11111010"},
      {"11111010", "11110110"},
      {"11110000", "111100010000"},  // the carry of an all-zero body
      {"11111", "11110001"},
      {"1111", "1111"},
      {"101", "1111"},
      {"", "1111"},
      {"abcd0110", "11111010"},  // any other start is a sign group
      {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"
       "0110",
       "11111010"},
  };
  for (const auto& [form, expected] : cases) {
    EXPECT_EQ(dnum->of_bin_negate(form), expected) << form;
  }
  EXPECT_EQ(dnum->of_bin_negate(String()), std::nullopt);
}

// Expected AND, OR and XOR per pair; e.g. kMin and kMax share no bit, so AND is 0 and OR and XOR
// are all ones, -1.
TEST_F(NvoDnumTest, OperationsOnTheListedValues) {
  struct Case {
    std::int32_t a, b, and_, or_, xor_;
  };
  const std::vector<Case> cases = {
      {12, 10, 8, 14, 6},
      {-6, 3, 2, -5, -7},
      {-8, -9, -16, -1, 15},
      {-1, 15, 15, -1, -16},
      {-1, 268435455, 268435455, -1, -268435456},
      {-1, kMin, kMin, -1, kMax},
      {kMin, kMax, 0, -1, -1},
      {kMin, -1, kMin, -1, kMax},
      {0, -1, 0, -1, -1},
      {0, 0, 0, 0, 0},
      {kMin, kMin, kMin, kMin, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    EXPECT_EQ(dnum->of_and(c.a, c.b), c.and_);
    EXPECT_EQ(dnum->of_or(c.a, c.b), c.or_);
    EXPECT_EQ(dnum->of_xor(c.a, c.b), c.xor_);
  }
}

TEST_F(NvoDnumTest, NullInEitherArgumentGivesNull) {
  // The three operations share one signature, so one member pointer walks them.
  for (auto op : {&nvo_dnum::of_and, &nvo_dnum::of_or, &nvo_dnum::of_xor}) {
    EXPECT_EQ(((*dnum).*op)(Long(), 3), std::nullopt);
    EXPECT_EQ(((*dnum).*op)(3, Long()), std::nullopt);
    EXPECT_EQ(((*dnum).*op)(Long(), Long()), std::nullopt);
  }
}

// Every width from 4 to 32 digits, both signs, and the extremes, against the
// machine's operations on the same 32-bit patterns.
TEST_F(NvoDnumTest, OperationsAgreeWithTwosComplementBitwiseOperations) {
  // Zero, ±1, values near 16 and the extremes before the generated ones.
  std::vector<std::int32_t> values = {0, 1, -1, 2, -2, 15, 16, -15, -16, kMin, kMax, kMin + 1};
  // For every power 2^bits from 2 to 2^30, the values either side and their negatives, so each
  // digit width up to 32 is met with both signs.
  for (int bits = 1; bits < 31; ++bits) {
    const std::int32_t power = std::int32_t{1} << bits;
    for (std::int32_t v : {power, power - 1, power + 1, -power, -power + 1, -power - 1}) {
      values.push_back(v);
    }
  }
  // Fixed seed: the random values and the random partners chosen below repeat from run to run.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
  for (int i = 0; i < 200; ++i) values.push_back(any(random));

  for (std::int32_t a : values) {
    // Each a meets two partners drawn from the list and itself, so a op a is covered too.
    for (std::int32_t b : {values[static_cast<std::size_t>(random() % values.size())],
                           values[static_cast<std::size_t>(random() % values.size())], a}) {
      SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
      // Expected results come from the machine's own operators on the same 32-bit two's-complement
      // patterns.
      ASSERT_EQ(dnum->of_and(a, b), a & b);
      ASSERT_EQ(dnum->of_or(a, b), a | b);
      ASSERT_EQ(dnum->of_xor(a, b), a ^ b);
    }
  }
}

}  // namespace
}  // namespace morvane
