// Decimals: exact base-ten numbers, their text, and their conversions in and out.
#include "runvex/decimal.h"

#include <gtest/gtest.h>

#include <string>

#include "runvex/errors.h"
#include "runvex/reflection.h"
#include "runvex/value.h"

namespace runvex {
namespace {

// Parses the text and records a test failure if it is refused. On refusal it returns a default
// DecimalNumber so the calling test can go on.
DecimalNumber decimal(const char* text) {
  std::optional<DecimalNumber> number = DecimalNumber::from_text(text);
  EXPECT_TRUE(number) << text;
  return number.value_or(DecimalNumber());
}

// text() gives the shortest form of the value: no trailing zeros or plus sign, a 0 before a
// leading point, the exponent written out, and -0 as 0.
TEST(DecimalTest, TextReadsBackExactly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"12.50", "12.5"},
      {"-3", "-3"},
      {".5", "0.5"},
      {"+7", "7"},
      {"1E3", "1000"},
      {"5.", "5"},
      {"-125e-2", "-1.25"},
      // Twenty-eight digits survive, in every position.
      {"1234567890123456789012345678", "1234567890123456789012345678"},
      {"0.1234567890123456789012345678", "0.1234567890123456789012345678"},
      {"-12345678901234.56789012345678", "-12345678901234.56789012345678"},
      // Past the twenty-eighth digit, rounded.
      {"1.23456789012345678901234567851", "1.234567890123456789012345679"},
      {"9999999999999999999999999999", "9999999999999999999999999999"},
  };
  // The input text is streamed so a mismatch names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(decimal(c.text).text(), c.expected) << c.text;
  }
}

// Comparison is by value: 0.30 equals 0.3. Numbers that differ only in their 28th or 19th digit
// stay unequal.
TEST(DecimalTest, NoBinaryRounding) {
  // The double nearest one tenth is this number; a decimal keeps the two apart.
  EXPECT_NE(decimal("0.1"), decimal("0.1000000000000000055511151231"));
  // to_double gives the double nearest the decimal.
  EXPECT_EQ(decimal("0.1").to_double(), 0.1);
  EXPECT_EQ(decimal("0.30"), decimal("0.3"));
  EXPECT_NE(decimal("0.1234567890123456789"), decimal("0.1234567890123456788"));
}

// Each text must be refused: surrounding spaces, a trailing letter, hex, a decimal comma, special
// names, an exponent with no digits or no mantissa, doubled signs and a bare point. 1e28 needs 29
// digits. Twenty-eight nines followed by .9 rounds up to 1e28, which is out of range too.
TEST(DecimalTest, OtherTextIsRefused) {
  for (const char* text :
       {"",           " 1",   "1 ",  "abc",   "1.5x", "0x10",  "1,5",
        "inf",        "-inf", "nan", "e5",    "--1",  "+-1",   ".",
        "-.e1",       "1e",   "1e+", "1.2.3", "1e28", "-1e28", "9999999999999999999999999999.9",
        "1e999999999"}) {
    EXPECT_FALSE(DecimalNumber::from_text(text)) << text;
  }
}

// A null String converts to a null Decimal and back again. Text that is not a decimal throws
// RoutineFailed, and the message quotes the text.
TEST(DecimalTest, ScriptTextConversions) {
  EXPECT_EQ(to_decimal(String("-4.25")), Decimal(decimal("-4.25")));
  EXPECT_EQ(to_string(Decimal(decimal("-4.250"))), String("-4.25"));
  EXPECT_EQ(to_decimal(String()), Decimal());
  EXPECT_EQ(to_string(Decimal()), String());
  try {
    to_decimal(String("12,5"));
    ADD_FAILURE() << "no failure";
  } catch (const RoutineFailed& failure) {
    EXPECT_STREQ(failure.what(), "Not a decimal number: \"12,5\"");
  }
}

// Each as<T> drops the fraction toward zero, then wraps to the target's width as an assignment
// would. As a ULong, -123 becomes 4294967296 - 123 = 4294967173. 4294967296.5 truncates to 2^32
// and so wraps to 0 in every integer type. As a 16-bit Integer, 70000 becomes 70000 - 65536.
TEST(DecimalTest, BoxedConversionsAsAnAssignment) {
  struct Case {
    const char* text;
    Long as_long;
    Integer as_integer;
    ULong as_ulong;
    double as_double;
  };
  const Case cases[] = {
      {"-123.99", -123, -123, 4294967173u, -123.99},
      {"0.999", 0, 0, 0u, 0.999},
      {"4294967296.5", 0, 0, 0u, 4294967296.5},
      {"2147483648", -2147483647 - 1, 0, 2147483648u, 2147483648.0},
      {"-4294967297", -1, -1, 4294967295u, -4294967297.0},
      {"70000", 70000, 70000 - 65536, 70000u, 70000.0},
      {"9999999999999999999999999999", 268435455, -1, 268435455u, 1e28},
  };
  // Each case is boxed in a Value and read back as every integer type and as a double.
  for (const Case& c : cases) {
    const Value boxed(Decimal(decimal(c.text)));
    EXPECT_EQ(boxed.as<Long>(), c.as_long) << c.text;
    EXPECT_EQ(boxed.as<Integer>(), c.as_integer) << c.text;
    EXPECT_EQ(boxed.as<ULong>(), c.as_ulong) << c.text;
    EXPECT_EQ(boxed.as<Double>(), c.as_double) << c.text;
  }
  // Whole numbers become decimals exactly, the widest included.
  EXPECT_EQ(Value(ULong(4294967295u)).as<Decimal>(), Decimal(decimal("4294967295")));
  EXPECT_EQ(Value(Integer(-32768)).as<Decimal>(), Decimal(decimal("-32768")));
  EXPECT_EQ(Value(Long(0)).as<Decimal>(), Decimal(DecimalNumber()));
  // A double would bring its binary rounding along; text and the script's own
  // numbers are the ways in.
  EXPECT_THROW(Value(Double(0.1)).as<Decimal>(), RoutineFailed);
  EXPECT_THROW(Value("0.1").as<Decimal>(), RoutineFailed);
  EXPECT_THROW(Value(Decimal(DecimalNumber())).as<String>(), RoutineFailed);
}

// A null Decimal keeps its type. It is null but not empty, equal to null_of(decimal), and unequal
// both to an untyped empty Value and to a zero decimal. Converting it to Long gives a null Long.
TEST(DecimalTest, NullIsADecimalAndNotEmpty) {
  const Value null_decimal{Decimal()};
  EXPECT_TRUE(null_decimal.is_null());
  EXPECT_FALSE(null_decimal.is_empty());
  EXPECT_EQ(null_decimal.type(), ValueType::decimal);
  EXPECT_EQ(null_decimal, Value::null_of(ValueType::decimal));
  EXPECT_NE(null_decimal, Value());
  EXPECT_NE(null_decimal, Value(Decimal(DecimalNumber())));
  EXPECT_EQ(null_decimal.as<Decimal>(), Decimal());
  EXPECT_EQ(null_decimal.as<Long>(), Long());
  EXPECT_EQ(class_name_of(null_decimal), String("decimal"));
  EXPECT_EQ(class_name_of(Value(Decimal(decimal("2.5")))), String("decimal"));
}

}  // namespace
}  // namespace runvex
