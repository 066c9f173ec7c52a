// Whole-number arithmetic wraps at the script's widths; doubles truncate toward zero.
#include "runvex/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

namespace runvex {
namespace {

TEST(WrapTest, SixteenBitLimits) {
  EXPECT_EQ(wrap_add<std::int16_t>(32767, 1), -32768);
  EXPECT_EQ(wrap_sub<std::int16_t>(-32768, 1), 32767);
  EXPECT_EQ(wrap_mul<std::int16_t>(300, 300), static_cast<std::int16_t>(90000 - 65536 * 1));
  EXPECT_EQ(wrap_neg<std::int16_t>(-32768), -32768);
  EXPECT_EQ(wrap_add<std::uint16_t>(65535, 1), 0);
  EXPECT_EQ(wrap_mul<std::uint16_t>(65535, 65535), 1);  // would overflow int if promoted
}

TEST(WrapTest, ThirtyTwoBitLimits) {
  EXPECT_EQ(wrap_add<std::int32_t>(2147483647, 1), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(wrap_sub<std::int32_t>(std::numeric_limits<std::int32_t>::min(), 1), 2147483647);
  EXPECT_EQ(wrap_mul<std::int32_t>(-2147483647 - 1, -1), -2147483647 - 1);
  EXPECT_EQ(wrap_mul<std::int32_t>(65536, 65536), 0);
  EXPECT_EQ(wrap_add<std::uint32_t>(4294967295u, 2), 1u);
}

TEST(WrapTest, NullInNullOut) {
  EXPECT_EQ(add(Long(1), Long()), Long());
  EXPECT_EQ(sub(Long(), Long(1)), Long());
  EXPECT_EQ(mul(Integer(), Integer()), Integer());
  EXPECT_EQ(add(Long(2), Long(3)), Long(5));
}

struct TruncateCase {
  double in;
  std::int32_t as_long;
  std::int16_t as_integer;
  std::uint32_t as_ulong;
};

class TruncateTest : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateTest, TowardZeroThenWrapped) {
  const TruncateCase& c = GetParam();
  EXPECT_EQ(truncate_to<std::int32_t>(c.in), c.as_long);
  EXPECT_EQ(truncate_to<std::int16_t>(c.in), c.as_integer);
  EXPECT_EQ(truncate_to<std::uint32_t>(c.in), c.as_ulong);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TruncateTest,
    ::testing::Values(TruncateCase{2.9, 2, 2, 2u}, TruncateCase{-2.9, -2, -2, 4294967294u},
                      TruncateCase{0.5, 0, 0, 0u}, TruncateCase{-0.5, 0, 0, 0u},
                      TruncateCase{32768.0, 32768, -32768, 32768u},
                      TruncateCase{2147483648.0, -2147483647 - 1, 0, 2147483648u},
                      TruncateCase{4294967296.0 + 5.0, 5, 5, 5u},
                      TruncateCase{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0u},
                      TruncateCase{std::numeric_limits<double>::infinity(), 0, 0, 0u}));

TEST(ConversionTest, IntegerPartAndToLong) {
  EXPECT_EQ(integer_part(Double(32767.75)), Integer(32767));
  EXPECT_EQ(integer_part(Double(131071 * 0.25)), Integer(32767));
  EXPECT_EQ(integer_part(Double(32768.0)), Integer(-32768));
  EXPECT_EQ(integer_part(Double()), Integer());
  EXPECT_EQ(to_long(Double((131071 + 8) * 0.015625)), Long(2048));
  EXPECT_EQ(to_long(Double(4294967295.0)), Long(-1));
  EXPECT_EQ(to_long(Double()), Long());
}

}  // namespace
}  // namespace runvex
