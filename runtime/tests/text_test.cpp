// Tests of the character-counted string operations on UTF-8, invalid bytes included.
#include "runvex/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace runvex {
namespace {

const std::string kChinese = "中文abc";  // 2 three-byte characters, 3 ASCII

// Texts with bytes that start no well-formed sequence; each such byte is one character.
struct CountCase {
  const char* name;
  std::string text;
  std::int32_t chars;
};

const std::vector<CountCase>& count_cases() {
  static const std::vector<CountCase> cases = {
      {"empty", "", 0},
      {"ascii", "hello", 5},
      {"chinese", kChinese, 5},
      {"two_and_four_byte", "\xC3\xA9\xF0\x9F\x98\x80", 2},  // é, 😀
      {"stray_continuation",
       "a\x80"
       "b",
       3},  // 0x80 alone
      {"truncated_three_byte",
       "a\xE4\xB8"
       "b",
       4},  // 中 without its last byte
      {"truncated_at_end", "ab\xE4\xB8", 4},
      {"lone_ff",
       "\xFF"
       "a\xFF",
       3},
      {"overlong_slash", "\xC0\xAF", 2},  // overlong '/'
      {"overlong_three_byte", "\xE0\x80\xAF", 3},
      {"surrogate", "\xED\xA0\x80", 3},           // U+D800
      {"above_max", "\xF4\x90\x80\x80", 4},       // U+110000
      {"max_code_point", "\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
      {"long_ascii_then_chinese", std::string(40, 'x') + kChinese, 45},
      {"ascii_block_then_invalid",
       std::string(64, 'x') + "\xE4\xB8" + std::string(70, 'y') + "\x80", 137},
      {"chinese_inside_ascii_blocks", std::string(17, 'x') + "中" + std::string(17, 'y'), 35},
  };
  return cases;
}

TEST(TextLength, CountsCharactersAndEachInvalidByteAsOne) {
  for (const auto& c : count_cases()) {
    EXPECT_EQ(string_length_chars(c.text), c.chars) << c.name;
  }
}

// Cutting a text into single characters and joining them again reproduces its bytes, and
// every cut lands on the same boundaries whichever operation makes it.
TEST(TextSlicing, SingleCharactersRejoinToTheSameBytes) {
  for (const auto& c : count_cases()) {
    String joined = std::string();
    for (std::int32_t i = 1; i <= c.chars; ++i) {
      const String one = string_mid_chars(c.text, i, 1);
      ASSERT_TRUE(one) << c.name;
      EXPECT_EQ(string_length_chars(one), 1) << c.name << " at " << i;
      joined = string_concat(joined, one);
    }
    EXPECT_EQ(joined, c.text) << c.name;
    EXPECT_EQ(string_mid_chars(c.text, c.chars + 1, 1), "") << c.name;
  }
}

TEST(TextSlicing, LeftAndRestRejoinAtEveryCut) {
  for (const auto& c : count_cases()) {
    for (std::int32_t n = 0; n <= c.chars + 1; ++n) {
      const String left = string_left_chars(c.text, n);
      const String rest = string_mid_chars(c.text, n + 1);
      EXPECT_EQ(string_length_chars(left), std::min(n, c.chars)) << c.name << " n=" << n;
      EXPECT_EQ(string_concat(left, rest), c.text) << c.name << " n=" << n;
      EXPECT_EQ(string_concat(left, string_right_chars(c.text, c.chars - n)), c.text)
          << c.name << " n=" << n;
    }
  }
}

TEST(TextSlicing, MidLeftRightEdges) {
  const String s = kChinese;
  EXPECT_EQ(string_mid_chars(s, 2, 2), "文a");
  EXPECT_EQ(string_mid_chars(s, 4, 100), "bc");
  EXPECT_EQ(string_mid_chars(s, 6, 1), "");  // just past the end
  EXPECT_EQ(string_mid_chars(s, 1000, 1), "");
  EXPECT_EQ(string_mid_chars(s, 0, 2), "中文");  // start below 1 counts as 1
  EXPECT_EQ(string_mid_chars(s, -5, 1), "中");
  EXPECT_EQ(string_mid_chars(s, 2, 0), "");
  EXPECT_EQ(string_mid_chars(s, 2, -1), "");
  EXPECT_EQ(string_mid_chars(s, 3), "abc");
  EXPECT_EQ(string_mid_chars(s, 9), "");
  EXPECT_EQ(string_left_chars(s, 0), "");
  EXPECT_EQ(string_left_chars(s, -3), "");
  EXPECT_EQ(string_left_chars(s, 1), "中");
  EXPECT_EQ(string_left_chars(s, 99), kChinese);
  EXPECT_EQ(string_right_chars(s, 4), "文abc");
  EXPECT_EQ(string_right_chars(s, 99), kChinese);
  EXPECT_EQ(string_right_chars(s, 0), "");
  EXPECT_EQ(string_mid_chars(s, std::numeric_limits<std::int32_t>::max(), 1), "");
  EXPECT_EQ(string_left_chars(s, std::numeric_limits<std::int32_t>::max()), kChinese);
}

TEST(TextCompare, ExactBytes) {
  EXPECT_EQ(string_compare("0000", "0000"), true);
  EXPECT_EQ(string_compare("0000", "000"), false);
  EXPECT_EQ(string_compare("a", "A"), false);
  EXPECT_EQ(string_compare("", ""), true);
  EXPECT_EQ(string_compare("\xE4\xB8\xAD", "中"), true);
}

struct FindCase {
  const char* name;
  std::string text;
  std::string needle;
  std::int32_t start;
  std::int32_t first;  // position_of from start
  std::int32_t last;   // last_position_of
};

TEST(TextFind, PositionsInCharacters) {
  const std::vector<FindCase> cases = {
      {"none", "11111", "0", 1, 0, 0},
      {"single", "1101", "0", 1, 3, 3},
      {"several", "0110100", "0", 1, 1, 7},
      {"from_start", "0110100", "0", 2, 4, 7},
      {"start_past_end", "0110100", "0", 9, 0, 7},
      {"start_below_one", "0110100", "0", -4, 1, 7},
      {"empty_needle", "abc", "", 1, 0, 0},
      {"empty_text", "", "a", 1, 0, 0},
      {"after_chinese", "中文abc中", "b", 1, 4, 4},
      {"chinese_needle", "中文abc中", "中", 2, 6, 6},
      {"overlapping", "aaaa", "aa", 2, 2, 3},
      {"past_invalid_bytes", "\xFF\x80x\xFFx", "x", 1, 3, 5},
      // 中 is E4 B8 AD: a needle of its inner bytes lies inside one character.
      {"inside_a_character", "中", "\xB8\xAD", 1, 0, 0},
      {"prefix_of_a_character", "中", "\xE4\xB8", 1, 0, 0},
      {"same_bytes_as_invalid_chars", "\xE4\xB8!", "\xE4\xB8", 1, 1, 1},
      {"inside_then_real", "中\xB8\xAD", "\xB8\xAD", 1, 2, 2},
      {"long_ascii", std::string(100, '1') + "0" + std::string(50, '1'), "0", 1, 101, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(position_of(c.text, c.needle, c.start), c.first) << c.name;
    EXPECT_EQ(last_position_of(c.text, c.needle), c.last) << c.name;
  }
  EXPECT_EQ(position_of("x0", "0"), 2);  // start defaults to 1
}

TEST(TextFill, RepeatsPatternCutByCharacters) {
  EXPECT_EQ(fill_string("0", 4), "0000");
  EXPECT_EQ(fill_string("1", 0), "");
  EXPECT_EQ(fill_string("1", -2), "");
  EXPECT_EQ(fill_string("", 5), "");
  EXPECT_EQ(fill_string("ab", 5), "ababa");
  EXPECT_EQ(fill_string("中文a", 5), "中文a中文");
  EXPECT_EQ(fill_string("中", 2), "中中");
  EXPECT_EQ(fill_string("\xFF"
                        "b",
                        3),
            "\xFF"
            "b\xFF");  // an invalid byte is a character
  EXPECT_EQ(string_length_chars(fill_string("中文a", 1000)), 1000);
  EXPECT_EQ(space_string(3), "   ");
  EXPECT_EQ(space_string(0), "");
  EXPECT_EQ(space_string(-1), "");
}

// Text that is not UTF-8 (GBK read from a file, say) may end a copy with a lead byte
// that makes one character with the next copy's first byte. The result still holds
// exactly n characters: the first n of the repetition, every byte as it was.
TEST(TextFill, ExactlyNCharactersWhereCopiesJoin) {
  struct Case {
    const char* chars;
    std::int32_t n;
    const char* expected;
  };
  const Case cases[] = {
      // GBK "得": B5, then C3 B5 across every join, and so on.
      {"\xB5\xC3", 1, "\xB5"},
      {"\xB5\xC3", 2, "\xB5\xC3\xB5"},
      {"\xB5\xC3", 4, "\xB5\xC3\xB5\xC3\xB5\xC3\xB5"},
      // A four-byte character across the join: F0 | 9F 98 80.
      {"\x9F\x98\x80\xF0", 4, "\x9F\x98\x80\xF0\x9F\x98\x80"},
      // A truncated sequence that the next copy does not complete stays apart.
      {"\xE4\xB8", 3, "\xE4\xB8\xE4"},
      {"中\xE4", 3, "中\xE4中"},
  };
  for (const Case& c : cases) {
    const String filled = fill_string(c.chars, c.n);
    EXPECT_EQ(filled, c.expected) << c.chars << " " << c.n;
    EXPECT_EQ(string_length_chars(filled), c.n) << c.chars << " " << c.n;
  }
  EXPECT_EQ(string_length_chars(fill_string("\xB5\xC3", 1001)), 1001);
}

TEST(TextTrim, SpacesOnly) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trim_left("  a b  "), "a b  ");
  EXPECT_EQ(trim_right("  a b  "), "  a b");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(trim_left("   "), "");
  EXPECT_EQ(trim_right("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\t中 "), "\t中");  // tabs are kept
}

TEST(TextNull, AnyNullArgumentGivesNull) {
  const String null;
  const Long no_long;
  EXPECT_FALSE(string_length_chars(null));
  EXPECT_FALSE(string_mid_chars(null, 1, 1));
  EXPECT_FALSE(string_mid_chars("abc", no_long, 1));
  EXPECT_FALSE(string_mid_chars("abc", 1, no_long));
  EXPECT_FALSE(string_mid_chars(null, 1));
  EXPECT_FALSE(string_mid_chars("abc", no_long));
  EXPECT_FALSE(string_left_chars(null, 1));
  EXPECT_FALSE(string_left_chars("abc", no_long));
  EXPECT_FALSE(string_right_chars(null, 1));
  EXPECT_FALSE(string_right_chars("abc", no_long));
  EXPECT_FALSE(string_compare(null, "a"));
  EXPECT_FALSE(string_compare("a", null));
  EXPECT_FALSE(position_of(null, "a"));
  EXPECT_FALSE(position_of("a", null));
  EXPECT_FALSE(position_of("a", "a", no_long));
  EXPECT_FALSE(last_position_of(null, "a"));
  EXPECT_FALSE(last_position_of("a", null));
  EXPECT_FALSE(fill_string(null, 3));
  EXPECT_FALSE(fill_string("0", no_long));
  EXPECT_FALSE(space_string(no_long));
  EXPECT_FALSE(trim(null));
  EXPECT_FALSE(trim_left(null));
  EXPECT_FALSE(trim_right(null));
  EXPECT_FALSE(string_concat(null, "a"));
  EXPECT_FALSE(string_concat("a", null));
  EXPECT_FALSE(to_string(Integer()));
  EXPECT_FALSE(to_string(UInt()));
  EXPECT_FALSE(to_string(Long()));
  EXPECT_FALSE(to_string(ULong()));
  EXPECT_FALSE(to_string(Double()));
  EXPECT_FALSE(to_string(Boolean()));
}

TEST(TextToString, WholeNumbersAtTheirLimits) {
  EXPECT_EQ(to_string(Integer(std::numeric_limits<std::int16_t>::min())), "-32768");
  EXPECT_EQ(to_string(Integer(std::numeric_limits<std::int16_t>::max())), "32767");
  EXPECT_EQ(to_string(UInt(std::numeric_limits<std::uint16_t>::max())), "65535");
  EXPECT_EQ(to_string(Long(std::numeric_limits<std::int32_t>::min())), "-2147483648");
  EXPECT_EQ(to_string(Long(std::numeric_limits<std::int32_t>::max())), "2147483647");
  EXPECT_EQ(to_string(ULong(std::numeric_limits<std::uint32_t>::max())), "4294967295");
  EXPECT_EQ(to_string(ULong(0)), "0");
  EXPECT_EQ(to_string(Integer(1)), "1");
  EXPECT_EQ(to_string(Boolean(true)), "true");
  EXPECT_EQ(to_string(Boolean(false)), "false");
  // Plain C++ values are taken as they are rather than being ambiguous.
  EXPECT_EQ(to_string(7), "7");
  EXPECT_EQ(to_string(std::uint16_t{2009}), "2009");
  EXPECT_EQ(to_string(true), "true");
  EXPECT_EQ(to_string(0.25), "0.25");
}

TEST(TextToString, DoublesShortestWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {3.0, "3"},
      {-3.0, "-3"},
      {0.0, "0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {4294967295.0, "4294967295"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-07"},
      {0.000001, "0.000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(Double(c.value)), c.text) << c.text;
    EXPECT_EQ(std::stod(*to_string(Double(c.value))), c.value) << c.text;
  }
}

}  // namespace
}  // namespace runvex
