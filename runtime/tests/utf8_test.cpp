// Tests of the UTF-8 decoder that every layer reads characters with.
#include "runvex/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runvex/text.h"

namespace runvex::utf8 {
namespace {

// What decode answers at the start of `text`: the code point of a well-formed
// sequence and its width, or nothing.
struct DecodeCase {
  const char* name;
  std::string text;
  std::optional<char32_t> code;
  std::size_t width;  // of the character: 1 where nothing well-formed starts
};

const std::vector<DecodeCase>& decode_cases() {
  static const std::vector<DecodeCase> cases = {
      // Well-formed: the first and last code of each length, and around the surrogates.
      {"nul", std::string(1, '\0'), U'\0', 1},
      {"last_one_byte", "\x7F", U'\x7F', 1},
      {"first_two_byte", "\xC2\x80", U'\x80', 2},
      {"last_two_byte", "\xDF\xBF", U'\x7FF', 2},
      {"first_three_byte", "\xE0\xA0\x80", U'\x800', 3},
      {"chinese", "\xE4\xB8\xAD", U'\x4E2D', 3},
      {"before_surrogates", "\xED\x9F\xBF", U'\xD7FF', 3},
      {"after_surrogates", "\xEE\x80\x80", U'\xE000', 3},
      {"last_three_byte", "\xEF\xBF\xBF", U'\xFFFF', 3},
      {"first_four_byte", "\xF0\x90\x80\x80", U'\x10000', 4},
      {"emoji", "\xF0\x9F\x98\x80", U'\x1F600', 4},
      {"last_code", "\xF4\x8F\xBF\xBF", U'\x10FFFF', 4},
      {"followed_by_more", "\xC3\xA9xyz", U'\xE9', 2},
      // Overlong forms.
      {"overlong_c0", "\xC0\x80", std::nullopt, 1},
      {"overlong_c1", "\xC1\xBF", std::nullopt, 1},
      {"overlong_three_byte", "\xE0\x80\xAF", std::nullopt, 1},
      {"overlong_three_byte_last", "\xE0\x9F\xBF", std::nullopt, 1},
      {"overlong_four_byte", "\xF0\x8F\xBF\xBF", std::nullopt, 1},
      // Surrogates, and codes past U+10FFFF.
      {"first_surrogate", "\xED\xA0\x80", std::nullopt, 1},
      {"last_surrogate", "\xED\xBF\xBF", std::nullopt, 1},
      {"past_last_code", "\xF4\x90\x80\x80", std::nullopt, 1},
      {"lead_f5", "\xF5\x80\x80\x80", std::nullopt, 1},
      {"byte_fe", "\xFE", std::nullopt, 1},
      {"byte_ff", "\xFF", std::nullopt, 1},
      // Cut off: at the end of the text, or by a byte that does not continue.
      {"two_byte_at_end", "\xC3", std::nullopt, 1},
      {"three_byte_at_end", "\xE4\xB8", std::nullopt, 1},
      {"four_byte_at_end", "\xF0\x9F\x98", std::nullopt, 1},
      {"two_byte_then_ascii",
       "\xC3"
       "A",
       std::nullopt, 1},
      {"three_byte_then_ascii",
       "\xE4\xB8"
       "A",
       std::nullopt, 1},
      {"four_byte_then_lead", "\xF0\x9F\x98\xF0", std::nullopt, 1},
      // Stray continuation bytes: each stands alone, however many follow.
      {"stray_80", "\x80", std::nullopt, 1},
      {"stray_bf_run", "\xBF\x80\x80", std::nullopt, 1},
  };
  return cases;
}

TEST(Utf8Decode, WellFormedSequencesOnlyAndEveryOtherByteAlone) {
  for (const auto& c : decode_cases()) {
    const std::optional<Sequence> sequence = decode(c.text, 0);
    ASSERT_EQ(sequence.has_value(), c.code.has_value()) << c.name;
    if (sequence) {
      EXPECT_EQ(sequence->code, *c.code) << c.name;
      EXPECT_EQ(sequence->width, c.width) << c.name;
    }
    EXPECT_EQ(character_width(c.text, 0), c.width) << c.name;
  }
}

// A character starts where the text is read, not where the text begins; and a
// sequence that would reach past the text's end is cut off.
TEST(Utf8Decode, ReadsFromTheGivenByteUpToTheEnd) {
  const std::string text = "a\xE4\xB8\xAD\xE4\xB8";
  EXPECT_EQ(character_width(text, 0), 1u);
  EXPECT_EQ(character_width(text, 1), 3u);
  EXPECT_EQ(character_width(text, 2), 1u);  // inside 中: a stray continuation byte
  EXPECT_EQ(character_width(text, 4), 1u);  // 中 without its last byte
  EXPECT_EQ(character_width(std::string_view(text).substr(0, 3), 1), 1u);
}

// The runtime's character counting and the decoder are one definition: walking a text
// with character_width gives string_length_chars characters.
TEST(Utf8Decode, WalkCountsAsStringLengthChars) {
  std::string all;
  for (const auto& c : decode_cases()) all += c.text;
  std::int32_t walked = 0;
  for (std::size_t at = 0; at < all.size(); at += character_width(all, at)) ++walked;
  EXPECT_EQ(string_length_chars(all), walked);
}

}  // namespace
}  // namespace runvex::utf8
