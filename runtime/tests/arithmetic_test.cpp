// Whole-number arithmetic wraps at the script's widths; doubles truncate toward zero.
#include "runvex/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace runvex {
namespace {

// At 16 bits 300*300 = 90000, less 65536, is 24464; negating -32768 wraps back to itself since
// +32768 does not fit; 65535*65535 = 4294836225 leaves 1 modulo 65536.
TEST(WrapTest, SixteenBitLimits) {
  EXPECT_EQ(wrap_add<std::int16_t>(32767, 1), -32768);
  EXPECT_EQ(wrap_sub<std::int16_t>(-32768, 1), 32767);
  EXPECT_EQ(wrap_mul<std::int16_t>(300, 300), static_cast<std::int16_t>(90000 - 65536 * 1));
  EXPECT_EQ(wrap_neg<std::int16_t>(-32768), -32768);
  EXPECT_EQ(wrap_add<std::uint16_t>(65535, 1), 0);
  EXPECT_EQ(wrap_mul<std::uint16_t>(65535, 65535), 1);  // would overflow int if promoted
}

// -2^31 * -1 = 2^31 wraps back to -2^31; 65536*65536 = 2^32 leaves 0; 4294967295 + 2 = 2^32 + 1
// leaves 1.
TEST(WrapTest, ThirtyTwoBitLimits) {
  EXPECT_EQ(wrap_add<std::int32_t>(2147483647, 1), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(wrap_sub<std::int32_t>(std::numeric_limits<std::int32_t>::min(), 1), 2147483647);
  EXPECT_EQ(wrap_mul<std::int32_t>(-2147483647 - 1, -1), -2147483647 - 1);
  EXPECT_EQ(wrap_mul<std::int32_t>(65536, 65536), 0);
  EXPECT_EQ(wrap_add<std::uint32_t>(4294967295u, 2), 1u);
}

// A null operand on either side gives a null result; only two non-null operands give a value.
TEST(WrapTest, NullInNullOut) {
  EXPECT_EQ(add(Long(1), Long()), Long());
  EXPECT_EQ(sub(Long(), Long(1)), Long());
  EXPECT_EQ(mul(Integer(), Integer()), Integer());
  EXPECT_EQ(add(Long(2), Long(3)), Long(5));
}

// One double and what truncating it gives at each of three widths.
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

// -2.9 truncates to -2, which is 2^32 - 2 = 4294967294 unsigned. 32768.0 fits 32 bits but wraps to
// -32768 at 16. 2^31 is INT32_MIN at 32 bits and 0 at 16, being a multiple of 65536. 2^32 + 5
// gives 5 at every width; NaN and infinity give 0.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncateTest,
    ::testing::Values(TruncateCase{2.9, 2, 2, 2u}, TruncateCase{-2.9, -2, -2, 4294967294u},
                      TruncateCase{0.5, 0, 0, 0u}, TruncateCase{-0.5, 0, 0, 0u},
                      TruncateCase{32768.0, 32768, -32768, 32768u},
                      TruncateCase{2147483648.0, -2147483647 - 1, 0, 2147483648u},
                      TruncateCase{4294967296.0 + 5.0, 5, 5, 5u},
                      TruncateCase{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0u},
                      TruncateCase{std::numeric_limits<double>::infinity(), 0, 0, 0u}));

// 131071*0.25 is 32767.75 again, so 32767; 32768.0 wraps to -32768; (131071+8)*0.015625 =
// 131079/64 = 2048.109375, truncated to 2048; 4294967295.0 = 2^32 - 1 wraps to -1 as a Long; a
// null Double stays null.
TEST(ConversionTest, IntegerPartAndToLong) {
  EXPECT_EQ(integer_part(Double(32767.75)), Integer(32767));
  EXPECT_EQ(integer_part(Double(131071 * 0.25)), Integer(32767));
  EXPECT_EQ(integer_part(Double(32768.0)), Integer(-32768));
  EXPECT_EQ(integer_part(Double()), Integer());
  EXPECT_EQ(to_long(Double((131071 + 8) * 0.015625)), Long(2048));
  EXPECT_EQ(to_long(Double(4294967295.0)), Long(-1));
  EXPECT_EQ(to_long(Double()), Long());
}

// Real division and multiplication: 20501 for a zero divisor, 20525 for a result that
// is not finite. Not handled, the routine fails with that code; handled, the
// operation gives 0 and the routine goes on.
TEST(RealArithmeticTest, ZeroDivisorAndOverflowRaiseTheirErrors) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  enum Operation { divide, multiply };
  struct Case {
    const char* what;
    Operation operation;
    double a, b;
    double result;  // when no error
    int error;      // 0 for none
  };
  // 1e300/1e-300 would be 1e600, past the double range, so 20525; an infinite or NaN dividend is
  // likewise not finite. 1e-300/1e300 underflows to 0, which is finite, so no error; the largest
  // double times 1.0 stays finite, while infinity times zero is NaN.
  const Case cases[] = {
      {"quotient", divide, 1.0, 4.0, 0.25, 0},
      {"zero dividend", divide, 0.0, 5.0, 0.0, 0},
      {"zero divisor", divide, 1.0, 0.0, 0, 20501},
      {"negative zero divisor", divide, -1.0, -0.0, 0, 20501},
      {"zero by zero", divide, 0.0, 0.0, 0, 20501},
      {"quotient too large", divide, 1e300, 1e-300, 0, 20525},
      {"infinite dividend", divide, inf, 2.0, 0, 20525},
      {"NaN dividend", divide, nan, 2.0, 0, 20525},
      {"tiny quotient is no error", divide, 1e-300, 1e300, 0.0, 0},
      {"product", multiply, 0.5, 3.0, 1.5, 0},
      {"largest finite product", multiply, std::numeric_limits<double>::max(), 1.0,
       std::numeric_limits<double>::max(), 0},
      {"product too large", multiply, 1e200, -1e200, 0, 20525},
      {"infinity times zero", multiply, inf, 0.0, 0, 20525},
  };
  auto run = [](const Case& c) {
    return c.operation == divide ? real_divide(c.a, c.b) : real_multiply(c.a, c.b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RuntimeError> raised;
    {
      // Returning true marks the error handled, so the operation gives 0 and goes on. The inner
      // scope removes this handler before the unhandled run below.
      ScopedErrorHandler handled([&](RuntimeError code) {
        raised.push_back(code);
        return true;
      });
      EXPECT_EQ(run(c), Double(c.error ? 0.0 : c.result));
    }
    if (c.error == 0) {
      EXPECT_TRUE(raised.empty());
      continue;
    }
    // Each failing case raises exactly one error, with its code.
    EXPECT_EQ(raised, std::vector<RuntimeError>{static_cast<RuntimeError>(c.error)});
    // With the handler gone the same operation throws RoutineFailed carrying the code; reaching
    // ADD_FAILURE means nothing was thrown.
    try {
      run(c);
      ADD_FAILURE() << "no failure";
    } catch (const RoutineFailed& failure) {
      EXPECT_EQ(failure.code(), c.error);
    }
  }
}

TEST(RealArithmeticTest, NullInNullOutWithoutError) {
  // Even with a handler that declines every error, a null operand gives null without raising
  // anything, including a zero divisor beside a null dividend.
  ScopedErrorHandler not_handled([](RuntimeError) { return false; });
  EXPECT_EQ(real_divide(Double(), Double(0.0)), Double());
  EXPECT_EQ(real_divide(Double(1.0), Double()), Double());
  EXPECT_EQ(real_multiply(Double(1e300), Double()), Double());
}

}  // namespace
}  // namespace runvex
