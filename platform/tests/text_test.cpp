// MultiByteToWideChar: code pages through iconv, and a script long as a two-unit
// target that is never written past.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winapi/kernel32.h"

namespace winapi {
namespace {

// One conversion: bytes in the given code page and the UTF-16 units expected from them. PrintTo
// shows the code page and the bytes, so a failing parameter can be read in the test output.
struct ConversionCase {
  std::uint32_t code_page;
  std::string bytes;
  std::u16string units;
  friend void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.code_page << " " << ::testing::PrintToString(c.bytes);
  }
};

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// The 8-unit target is larger than any case's output, so these cases exercise decoding rather than
// capacity. The count guard turns a failing call's 0, or any negative count, into an empty string;
// that string then differs from the expected units instead of giving the string constructor an
// invalid length.
TEST_P(ConversionTest, GivesTheUtf16Units) {
  const ConversionCase& c = GetParam();
  char16_t target[8] = {};
  const std::int32_t count = MultiByteToWideChar(
      c.code_page, 0, c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), target, 8);
  EXPECT_EQ(std::u16string(target, count > 0 ? count : 0), c.units);
  // Capacity 0 only counts.
  EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.data(),
                                static_cast<std::int32_t>(c.bytes.size()), nullptr, 0),
            static_cast<std::int32_t>(c.units.size()));
}

// Wherever a hex escape is followed by a letter that is itself a hex digit, the literal is split
// in two, since \xFF would otherwise take in the b and form one out-of-range escape. The last case
// builds both strings with explicit lengths, so the zero byte is part of the input and must come
// out as a zero unit rather than end the text.
INSTANTIATE_TEST_SUITE_P(
    CodePages, ConversionTest,
    ::testing::Values(ConversionCase{936, "\xD6\xD0", u"\u4E2D"},
                      ConversionCase{936, "\xA3\xAC", u"\uFF0C"},
                      ConversionCase{936, "\x80", u"\u20AC"},
                      ConversionCase{936, "A\xD6\xD0", u"A\u4E2D"}, ConversionCase{0, "A", u"A"},
                      ConversionCase{0, "\xE4\xB8\xAD", u"\u4E2D"},
                      ConversionCase{65001, "\xEF\xBC\x8C", u"\uFF0C"},
                      ConversionCase{65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
                      // Undecodable bytes become U+FFFD, each on its own.
                      ConversionCase{65001,
                                     "a\xFF"
                                     "b",
                                     u"a\uFFFD"
                                     "b"},
                      ConversionCase{65001, "\xE4\xB8", u"\uFFFD\uFFFD"},
                      // Which bytes start no well-formed sequence is the runtime's
                      // decoder's to say (its own test has the table); here, that
                      // each of them becomes U+FFFD and decoding goes on after it.
                      ConversionCase{0, "\xC0\x80", u"\uFFFD\uFFFD"},
                      ConversionCase{0,
                                     "\xF0\x9F\x98"
                                     "A",
                                     u"\uFFFD\uFFFD\uFFFD"
                                     "A"},
                      ConversionCase{0,
                                     "\xE4"
                                     "A\xB8",
                                     u"\uFFFD"
                                     "A\uFFFD"},
                      // The last character of each UTF-16 length, and a
                      // supplementary character as a surrogate pair.
                      ConversionCase{0, "\xEF\xBF\xBF", u"\uFFFF"},
                      ConversionCase{3, "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      ConversionCase{0, std::string("a\0b", 3), std::u16string(u"a\0b", 3)}));

// Every case must return 0 and set its own error. The one four-unit target, filled with 'x', is
// shared by all twelve calls, so the final check shows that none of them wrote a partial result.
// That includes the calls that fail only for room: "abcde" needs 5 units against 4, and "abc" plus
// a four-byte character needs 3 + 2 = 5, leaving one half of the pair outside.
TEST(ConversionFailureTest, SaysWhy) {
  char16_t target[4] = {u'x', u'x', u'x', u'x'};
  const struct {
    std::uint32_t code_page;
    std::uint32_t flags;
    const char* text;
    std::int32_t length;
    std::int32_t capacity;
    std::uint32_t error;
  } cases[] = {
      {65001, MB_ERR_INVALID_CHARS, "a\xFF", 2, 4, ERROR_NO_UNICODE_TRANSLATION},
      {65001, 0, "abcde", 5, 4, ERROR_INSUFFICIENT_BUFFER},
      {0, MB_ERR_INVALID_CHARS, "a\xC0\x80", 3, 4, ERROR_NO_UNICODE_TRANSLATION},
      {0, MB_ERR_INVALID_CHARS, "a\xED\xA0\x80", 4, 4, ERROR_NO_UNICODE_TRANSLATION},
      {0, MB_ERR_INVALID_CHARS, "\xE4\xB8", 2, 4, ERROR_NO_UNICODE_TRANSLATION},
      // A surrogate pair that only half fits.
      {0, 0, "abc\xF0\x9F\x98\x80", 7, 4, ERROR_INSUFFICIENT_BUFFER},
      {936, 0, "abcde", 5, 4, ERROR_INSUFFICIENT_BUFFER},
      {12345, 0, "a", 1, 4, ERROR_INVALID_PARAMETER},
      {0, 0x100, "a", 1, 4, ERROR_INVALID_FLAGS},
      {0, 0, "a", 0, 4, ERROR_INVALID_PARAMETER},
      {0, 0, "a", -2, 4, ERROR_INVALID_PARAMETER},
      {0, 0, nullptr, 1, 4, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, c.flags, c.text, c.length, target, c.capacity), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(std::u16string(target, 4), u"xxxx");  // a failure writes nothing
}

// With length -1 the input runs through its terminating zero byte. One character plus the
// terminator gives 2 units, the terminator is written as a zero unit, and target[2] keeps its 'x'.
TEST(ConversionLengthTest, MinusOneTakesTheZeroByteToo) {
  for (const std::uint32_t code_page : {936u, 0u}) {
    SCOPED_TRACE(code_page);
    char16_t target[4] = {u'x', u'x', u'x', u'x'};
    const char* text = code_page == 936 ? "\xD6\xD0" : "\xE4\xB8\xAD";
    EXPECT_EQ(MultiByteToWideChar(code_page, 0, text, -1, target, 4), 2);
    EXPECT_EQ(target[0], 0x4E2D);
    EXPECT_EQ(target[1], 0);
    EXPECT_EQ(target[2], u'x');  // nothing past the units
  }
}

// A four-byte character becomes a surrogate pair of 2 units, which fits a capacity of exactly 2.
// The third element keeps its 'x' to show that nothing lands past it.
TEST(ConversionLengthTest, ExactCapacityIsEnough) {
  char16_t target[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(0, 0, "\xF0\x9F\x98\x80", 4, target, 2), 2);
  EXPECT_EQ(std::u16string(target, 3), u"\U0001F600x");
}

// The character code of a digest: one character into a long set to 0, its first
// unit read from the low 16 bits.
struct LongTargetCase {
  std::uint32_t code_page;
  std::string text;
  // In every case the claimed capacity is twice the text's byte length. count is the return value
  // expected, and pattern is the 32 bits the long must hold afterwards.
  std::int32_t claimed_capacity;
  std::int32_t count;
  std::uint32_t pattern;
  friend void PrintTo(const LongTargetCase& c, std::ostream* out) {
    *out << c.code_page << " " << ::testing::PrintToString(c.text);
  }
};

class LongTargetTest : public ::testing::TestWithParam<LongTargetCase> {};

// The long starts at 0, so any bits not written stay 0. For the supplementary case, the pair
// 0xD83D, 0xDE00 lands with the first unit in the low half, giving 0xDE00D83D. "abc" needs three
// units, more than the long's two, so the call returns 0 and the long stays 0.
TEST_P(LongTargetTest, WritesAtMostTwoUnits) {
  const LongTargetCase& c = GetParam();
  runvex::String text = c.text;
  runvex::Long target = 0;
  EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, text, static_cast<std::int32_t>(c.text.size()),
                                target, c.claimed_capacity),
            c.count);
  EXPECT_EQ(static_cast<std::uint32_t>(*target), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, LongTargetTest,
    ::testing::Values(LongTargetCase{0, "A", 2, 1, 65},
                      LongTargetCase{936, "\xD6\xD0", 4, 1, 20013},
                      LongTargetCase{0, "\xE4\xB8\xAD", 6, 1, 20013},
                      LongTargetCase{0, "\xEF\xBC\x8C", 6, 1, 0xFF0C},
                      LongTargetCase{0, "\xF0\x9F\x98\x80", 8, 2, 0xDE00D83D},
                      // Three units do not fit the long, whatever capacity is claimed.
                      LongTargetCase{0, "abc", 6, 0, 0}));

// The long starts as -1, with all bits set. Writing the one unit 0x0041 replaces only the low 16
// bits, so 0xFFFF remains in the high half and the whole reads 0xFFFF0041.
TEST(LongTargetEdgeTest, OneUnitKeepsTheHighHalf) {
  runvex::String text = std::string("A");
  runvex::Long target = -1;
  EXPECT_EQ(MultiByteToWideChar(0, 0, text, 1, target, 2), 1);
  EXPECT_EQ(static_cast<std::uint32_t>(*target), 0xFFFF0041u);
}

// A length of 5 for a one-byte text is refused with ERROR_INVALID_PARAMETER rather than read. A
// default-constructed text is refused as well. After both failures the long is still 0.
TEST(LongTargetEdgeTest, NeverReadsPastTheText) {
  runvex::String text = std::string("A");
  runvex::Long target = 0;
  EXPECT_EQ(MultiByteToWideChar(0, 0, text, 5, target, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  runvex::String null_text;
  EXPECT_EQ(MultiByteToWideChar(0, 0, null_text, 1, target, 2), 0);
  EXPECT_EQ(target, 0);
}

}  // namespace
}  // namespace winapi
