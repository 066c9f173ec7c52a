// Tests of format_value with digit placeholders: padding, significant digits,
// decimals and their rounding, signs, null and unsupported formats.
#include "runvex/format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace runvex {
namespace {

// number is an int32 and is wrapped in Long when formatted.
struct LongCase {
  std::int32_t number;
  const char* format;
  const char* text;
};

// Names each parameter by its number and format in the test output.
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.number << " by " << c.format; }

class FormatLongTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(FormatLongTest, Formats) {
  const LongCase& c = GetParam();
  EXPECT_EQ(format_value(Long(c.number), std::string(c.format)), String(c.text));
}

// A 0 place always prints, padding with zeros. A # place prints only a significant digit, so 0
// with "####" gives empty text. A number with more digits than places prints whole. The minus sign
// goes before the padding. "0.##" drops the point when no decimals are left.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLongTest,
    ::testing::Values(LongCase{7, "0000", "0007"}, LongCase{0, "0000", "0000"},
                      LongCase{42, "0000", "0042"}, LongCase{999, "0000", "0999"},
                      LongCase{1000, "0000", "1000"}, LongCase{9999, "0000", "9999"},
                      LongCase{123456, "0000", "123456"},  // more digits than places
                      LongCase{-5, "0000", "-0005"}, LongCase{5, "####", "5"},
                      LongCase{0, "####", ""}, LongCase{0, "#0", "0"},
                      LongCase{12, "0.00", "12.00"}, LongCase{12, "0.##", "12"},
                      LongCase{-2147483647 - 1, "0", "-2147483648"}));

struct DoubleCase {
  double number;
  const char* format;
  const char* text;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.number << " by " << c.format; }

class FormatDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(FormatDoubleTest, Formats) {
  const DoubleCase& c = GetParam();
  EXPECT_EQ(format_value(Double(c.number), std::string(c.format)), String(c.text));
}

// Doubles are rounded half away from zero to the number of decimal places. 0.125 becomes 0.13, and
// 9.999 carries into a new digit as 10.00. -0.4 rounds to zero and loses its sign. "#.##" prints
// 0.5 as ".5", with no digit before the point.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDoubleTest,
    ::testing::Values(DoubleCase{7.0, "0000", "0007"}, DoubleCase{7.5, "0000", "0008"},
                      DoubleCase{-7.5, "0000", "-0008"},  // half away from zero
                      DoubleCase{-0.4, "0", "0"},         // rounds to zero: no sign
                      DoubleCase{3.14159, "0.00", "3.14"}, DoubleCase{0.125, "0.00", "0.13"},
                      DoubleCase{0.5, "#.##", ".5"}, DoubleCase{2.1, "0.0#", "2.1"},
                      DoubleCase{2.0, "0.##", "2"}, DoubleCase{0.04, "0.0", "0.0"},
                      DoubleCase{9.999, "0.00", "10.00"}));

// A null number or a null format gives a null String.
TEST(FormatValueTest, NullNumberOrFormatGivesNull) {
  EXPECT_EQ(format_value(Long(), std::string("0000")), String());
  EXPECT_EQ(format_value(Double(), std::string("0000")), String());
  EXPECT_EQ(format_value(Long(5), String()), String());
}

// A format that is anything other than 0 and # places, with at most one point, prints the plain
// number instead. Empty text, letters, a second point and a currency sign all count.
TEST(FormatValueTest, UnsupportedFormatGivesThePlainNumber) {
  for (const char* format : {"", "abc", "0000x", "0.0.0", "$0"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(format_value(Long(42), std::string(format)), String("42"));
    EXPECT_EQ(format_value(Double(2.5), std::string(format)), String("2.5"));
  }
}

// Integer, plain int and plain double are accepted as well. 1.25 with "0.0" rounds half away from
// zero to 1.3.
TEST(FormatValueTest, TakesIntegersAndPlainNumbers) {
  EXPECT_EQ(format_value(Integer(12), std::string("0000")), String("0012"));
  EXPECT_EQ(format_value(Integer(), std::string("0000")), String());
  EXPECT_EQ(format_value(31, std::string("0000")), String("0031"));
  EXPECT_EQ(format_value(1.25, std::string("0.0")), String("1.3"));
}

}  // namespace
}  // namespace runvex
