// Tests of ASCII letter case: letters fold, every other byte stays itself.
#include "runvex/ascii_case.h"

#include <gtest/gtest.h>

namespace runvex::ascii {
namespace {

TEST(AsciiCase, FoldsLettersOnly) {
  const struct {
    char c;
    char lower;
    char upper;
  } cases[] = {
      {'A', 'a', 'A'},
      {'Z', 'z', 'Z'},
      {'a', 'a', 'A'},
      {'z', 'z', 'Z'},
      // The bytes next to the letters, which a fold by bit pattern gets wrong.
      {'@', '@', '@'},
      {'[', '[', '['},
      {'`', '`', '`'},
      {'{', '{', '{'},
      {'0', '0', '0'},
      {'\xC3', '\xC3', '\xC3'},
      {'\xE9', '\xE9', '\xE9'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.c), c.lower) << c.c;
    EXPECT_EQ(to_upper(c.c), c.upper) << c.c;
  }
}

TEST(AsciiCase, EqualIgnoringCase) {
  EXPECT_TRUE(equal_ignoring_case("(Local)", "(local)"));
  EXPECT_TRUE(equal_ignoring_case("SQLPath", "sqlpath"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_FALSE(equal_ignoring_case("key", "keys"));  // a prefix is not equal
  EXPECT_FALSE(equal_ignoring_case("a@", "A`"));
  // Letters outside ASCII keep their case: É and é differ.
  EXPECT_FALSE(equal_ignoring_case("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace runvex::ascii
