// Tests of nvo_mps: word arithmetic, shifts and rotation with their out-of-range
// counts, character codes, message preparation and the digest's fixed cases.
#include "nvo_mps/nvo_mps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "nvo_dnum/character_walk.h"
#include "runvex/errors.h"
#include "runvex/text.h"
#include "winapi/kernel32.h"

namespace morvane {
namespace {

using runvex::Long;
using runvex::RuntimeError;
using runvex::String;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The long that carries a 32-bit pattern.
constexpr std::int32_t pattern(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

const std::string kZhong = "\xe4\xb8\xad";         // U+4E2D
const std::string kFullComma = "\xef\xbc\x8c";     // U+FF0C
const std::string kGrinning = "\xf0\x9f\x98\x80";  // U+1F600, a surrogate pair in UTF-16

class NvoMpsTest : public ::testing::Test {
 protected:
  // The words of a prepared message, nulls shown as 0 so failures read well.
  std::vector<std::int32_t> words_of(const String& message) {
    runvex::Array<Long> words;
    // of_to_words fills the array passed by reference and returns 1 on success. EXPECT_EQ records
    // a failure without stopping, so the words still come back for comparison.
    EXPECT_EQ(mps->of_to_words(message, words), 1);
    std::vector<std::int32_t> plain;
    // value_or(0) turns a null element into 0, so a null word and a real zero compare equal here.
    for (const Long& w : words.items()) plain.push_back(w.value_or(0));
    return plain;
  }

  // runvex::create gives each test a fresh nvo_mps.
  runvex::Ref<nvo_mps> mps = runvex::create<nvo_mps>();
};

// Counts the runtime errors raised and answers them as handled.
class HandledErrors {
 public:
  // While this object lives, scope_ keeps every runtime error code in raised and returns true.
  // That answers the error as handled, so the routine goes on with its fallback result instead of
  // throwing runvex::RoutineFailed.
  HandledErrors()
      : scope_([this](RuntimeError code) {
          raised.push_back(static_cast<int>(code));
          return true;
        }) {}
  std::vector<int> raised;

 private:
  // Declared after raised, so it is built after the vector its handler writes to and destroyed
  // before it.
  runvex::ScopedErrorHandler scope_;
};

TEST_F(NvoMpsTest, OwnsItsDnum) {
  // inv_dnum is set as soon as nvo_mps is created, and it reports the nvo_dnum class.
  ASSERT_NE(mps->inv_dnum, nullptr);
  EXPECT_EQ(mps->inv_dnum->class_name(), "nvo_dnum");
}

TEST_F(NvoMpsTest, AdditionWraps) {
  // 2147483647 + 1 wraps to kMin instead of overflowing, and a null on either side gives null.
  EXPECT_EQ(mps->of_add(2147483647, 1), kMin);
  EXPECT_EQ(mps->of_add(-1, -1), -2);
  EXPECT_EQ(mps->of_add(Long(), 1), std::nullopt);
  EXPECT_EQ(mps->of_add(1, Long()), std::nullopt);
}

TEST_F(NvoMpsTest, PowersAndMasks) {
  struct Case {
    Long n;
    std::int32_t pow2, low_mask;
  };
  // For example, n = 7 gives 2^7 = 128 and a mask of bits 0 through 7, which is 255. Counts of 31
  // or more, negatives and null give 0 for both.
  const std::vector<Case> cases = {
      {0, 1, 1},  {7, 128, 255},  {30, 1073741824, 2147483647}, {31, 0, 0}, {-1, 0, 0},
      {32, 0, 0}, {Long(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mps->of_pow2(c.n), c.pow2) << c.n.value_or(-999);
    EXPECT_EQ(mps->of_low_mask(c.n), c.low_mask) << c.n.value_or(-999);
  }
}

TEST_F(NvoMpsTest, Shifts) {
  struct Case {
    std::int32_t value, count, left, right;
  };
  // Right shifts are logical: -1 by 4 gives 0x0FFFFFFF = 268435455, and kMin by 1 gives
  // 1073741824, with zeros filling from the top. Left shifts drop bits pushed past bit 31.
  const std::vector<Case> cases = {
      {1, 30, 1073741824, 0},
      {-1, 4, -16, 268435455},
      {-16, 28, 0, 15},
      {-1, 0, -1, -1},
      {5, 0, 5, 5},
      {kMin, 1, 0, 1073741824},
      {kMin, 30, 0, 2},
      {pattern(0x12345678), 8, pattern(0x34567800), pattern(0x00123456)},
      {-6, 1, -12, pattern(0x7ffffffd)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.count));
    EXPECT_EQ(mps->of_shift_left(c.value, c.count), c.left);
    EXPECT_EQ(mps->of_shift_right(c.value, c.count), c.right);
  }
  // An out-of-range left count (31, negative or null) gives 0 without raising, unlike the right
  // shift.
  EXPECT_EQ(mps->of_shift_left(1, 31), 0);
  EXPECT_EQ(mps->of_shift_left(1, -1), 0);
  EXPECT_EQ(mps->of_shift_left(1, Long()), 0);
  EXPECT_EQ(mps->of_shift_left(Long(), 3), std::nullopt);
  EXPECT_EQ(mps->of_shift_right(Long(), 3), std::nullopt);
}

TEST_F(NvoMpsTest, RightShiftOutOfRangeIsDivisionByZero) {
  // Each of these counts raises runtime error 20501, which arrives as runvex::RoutineFailed when
  // nothing handles it.
  for (Long count : {Long(31), Long(32), Long(-1), Long()}) {
    try {
      mps->of_shift_right(5, count);
      ADD_FAILURE() << "no runtime error for count " << count.value_or(-999);
    } catch (const runvex::RoutineFailed& failure) {
      EXPECT_EQ(failure.code(), 20501);
    }
  }
  // Once the error is handled, the same counts give 0, and each raise is recorded once.
  HandledErrors handled;
  EXPECT_EQ(mps->of_shift_right(5, 31), 0);
  EXPECT_EQ(mps->of_shift_right(-1, Long()), 0);
  EXPECT_EQ(handled.raised, (std::vector<int>{20501, 20501}));
}

TEST_F(NvoMpsTest, Rotation) {
  struct Case {
    std::int32_t value, count, rotated;
  };
  // The results match shift_left(value, count) combined with shift_right(value, 32 - count). For
  // 0x80000001 by 4 that is 0x10 and 0x8, so 24. By 32 the left part is 0 and a right shift by 0
  // returns the value unchanged.
  const std::vector<Case> cases = {
      {-2147483647, 4, 24},
      {pattern(0x12345678), 8, pattern(0x34567812)},
      {pattern(0x12345678), 2, pattern(0x48d159e0)},
      {pattern(0x12345678), 30, pattern(0x048d159e)},
      {5, 32, 5},
      {-5, 32, -5},
      {-2147483647, 31, 1073741824},  // the left shift by 31 is 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mps->of_rotate_left(c.value, c.count), c.rotated) << c.value << " by " << c.count;
  }
  EXPECT_EQ(mps->of_rotate_left(Long(), 4), std::nullopt);
}

TEST_F(NvoMpsTest, RotationCountsWithoutAShiftRightRaise) {
  // Each count puts the matching right shift out of range: 32 - 0 = 32, 32 - 1 = 31, 33, -1 and
  // null.
  for (Long count : {Long(0), Long(1), Long(-1), Long(33), Long()}) {
    EXPECT_THROW(mps->of_rotate_left(7, count), runvex::RoutineFailed) << count.value_or(-999);
  }
  HandledErrors handled;
  EXPECT_EQ(mps->of_rotate_left(7, 1), 14);  // the right half is the fallback 0
  EXPECT_EQ(mps->of_rotate_left(7, 0), 7);
  EXPECT_EQ(mps->of_rotate_left(7, 33), 0);
  // Three errors for three rotations, yet the left part still counts: 7 by 0 keeps 7, while 7 by
  // 33 is 0.
  EXPECT_EQ(handled.raised.size(), 3u);
}

TEST_F(NvoMpsTest, RoundFunctionsAndSteps) {
  // The same three words feed the four round functions and the four steps.
  const std::int32_t x = pattern(0xefcdab89), y = pattern(0x98badcfe), z = 271733878;
  EXPECT_EQ(mps->of_f(x, y, z), (x & y) | (~x & z));
  EXPECT_EQ(mps->of_g(x, y, z), (x & z) | (y & ~z));
  EXPECT_EQ(mps->of_h(x, y, z), x ^ y ^ z);
  EXPECT_EQ(mps->of_i(x, y, z), y ^ (x | ~z));
  EXPECT_EQ(mps->of_f(Long(), y, z), std::nullopt);

  // The first step of RFC 1321's digest of "": b + rotl(a + F(b,c,d) + x + t, 7).
  const std::int32_t a = 1732584193, t = pattern(0xd76aa478);
  // Recomputes the step in unsigned arithmetic so the sums wrap modulo 2^32. The arguments of
  // of_ff through of_ii line up as a, b, c, d, message word 128, shift 7 and constant t.
  const auto expected = [&](std::uint32_t round) {
    const std::uint32_t sum =
        static_cast<std::uint32_t>(a) + round + 128u + static_cast<std::uint32_t>(t);
    return pattern(((sum << 7) | (sum >> 25)) + static_cast<std::uint32_t>(x));
  };
  EXPECT_EQ(mps->of_ff(a, x, y, z, 128, 7, t),
            expected(static_cast<std::uint32_t>((x & y) | (~x & z))));
  EXPECT_EQ(mps->of_gg(a, x, y, z, 128, 7, t),
            expected(static_cast<std::uint32_t>((x & z) | (y & ~z))));
  EXPECT_EQ(mps->of_hh(a, x, y, z, 128, 7, t), expected(static_cast<std::uint32_t>(x ^ y ^ z)));
  EXPECT_EQ(mps->of_ii(a, x, y, z, 128, 7, t), expected(static_cast<std::uint32_t>(y ^ (x | ~z))));
}

TEST_F(NvoMpsTest, WordToHexLowestByteFirst) {
  // Bytes come out lowest first: 255 gives ff followed by three zero bytes, and kMin's top byte
  // 0x80 lands last.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1732584193, "01234567"}, {-271733879, "89abcdef"}, {0, "00000000"},
      {-1, "ffffffff"},         {255, "ff000000"},        {kMin, "00000080"},
  };
  for (const auto& [word, hex] : cases) EXPECT_EQ(mps->of_word_to_hex(word), hex) << word;
  EXPECT_EQ(mps->of_word_to_hex(Long()), std::nullopt);
}

TEST_F(NvoMpsTest, CharacterCodes) {
  // Codes are signed 16-bit UTF-16 units, so U+FF0C, being above 32767, comes back as 65292 -
  // 65536 = -244. An empty string gives 0 and a null string gives null.
  EXPECT_EQ(mps->of_char_code("A"), 65);
  EXPECT_EQ(mps->of_char_code(kZhong), 20013);
  EXPECT_EQ(mps->of_char_code(kFullComma), 65292 - 65536);
  EXPECT_EQ(mps->of_char_code(""), 0);
  EXPECT_EQ(mps->of_char_code(String()), std::nullopt);
  // Several characters: the first one's code.
  EXPECT_EQ(mps->of_char_code("AB"), 65);
  EXPECT_EQ(mps->of_char_code(kZhong + kZhong + kZhong), 20013);
  // A character beyond U+FFFF: its first unit, the high surrogate 0xD83D.
  EXPECT_EQ(mps->of_char_code(kGrinning), 0xD83D - 65536);
}

// Decoding the two bytes with code page 936 yields exactly one unit, the same code CharacterCodes
// expects for kZhong.
TEST(MultiByteToWideCharTest, GbkBytesOfZhong) {
  std::string gbk = "\xd6\xd0";
  char16_t units[2] = {0, 0};
  EXPECT_EQ(winapi::MultiByteToWideChar(936, 0, gbk.data(), 2, units, 2), 1);
  EXPECT_EQ(units[0], 20013);
}

TEST_F(NvoMpsTest, PreparedWords) {
  // The empty message is one 16-word block holding only the end marker 128 in its lowest byte,
  // with a bit length of 0.
  std::vector<std::int32_t> expected(16, 0);
  expected[0] = 128;
  EXPECT_EQ(words_of(""), expected);

  // "abc" packs lowest byte first as 0x636261, the marker 0x80 takes the fourth byte, and word 14
  // holds 3 * 8 = 24 bits.
  expected[0] = pattern(0x80636261);
  expected[14] = 24;
  EXPECT_EQ(words_of("abc"), expected);

  // 55 bytes plus the marker and the 8-byte length fill exactly 64 bytes. From 56 bytes up a
  // second block is needed and the length moves to word 30; 120 bytes (120 + 1 + 8 = 129) need a
  // third block.
  EXPECT_EQ(words_of(std::string(55, 'x')).size(), 16u);
  for (std::size_t n : {56u, 64u, 119u}) {
    const std::vector<std::int32_t> words = words_of(std::string(n, 'x'));
    ASSERT_EQ(words.size(), 32u) << n;
    EXPECT_EQ(words[30], static_cast<std::int32_t>(8 * n)) << n;
    EXPECT_EQ(words[31], 0) << n;
  }
  EXPECT_EQ(words_of(std::string(120, 'x')).size(), 48u);
}

TEST_F(NvoMpsTest, PreparedWordsOfWideCharacters) {
  // One character counts as 8 bits of length even though its code needs 16, and the unit 0x4E2D is
  // or-ed with the marker 0x8000 to give 0xCE2D.
  std::vector<std::int32_t> words = words_of(kZhong);
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[0], 52781);  // 0x0000CE2D: the unit and the marker in the next byte
  EXPECT_EQ(words[14], 8);

  words = words_of(kFullComma);
  EXPECT_EQ(words[0], -244);  // 0xFFFFFF0C: the code's sign fills the high bits
  EXPECT_EQ(words[14], 8);

  // The unit starts at the fourth byte, so its high byte falls off the word, and the marker moves
  // on to word 1.
  words = words_of("abc" + kZhong);
  EXPECT_EQ(words[0], pattern(0x2D636261));  // only the unit's low byte fits
  EXPECT_EQ(words[1], 128);
  EXPECT_EQ(words[14], 32);
}

TEST_F(NvoMpsTest, PreparationReplacesTheArrayAndAcceptsNull) {
  // Starts with 40 elements of 7 so that any kept old contents would show.
  runvex::Array<Long> words(std::vector<Long>(40, Long(7)));
  EXPECT_EQ(mps->of_to_words("abc", words), 1);
  // The array is replaced by an unbounded one holding only the 16 prepared words.
  EXPECT_EQ(words.upper_bound(), 16);
  EXPECT_FALSE(words.is_bounded());

  // A null message still returns 1 and leaves the array empty.
  EXPECT_EQ(mps->of_to_words(String(), words), 1);
  EXPECT_EQ(words.upper_bound(), 0);
}

TEST_F(NvoMpsTest, DigestFixedCases) {
  // The null case has its own fixed result, distinct from the empty string's digest.
  const std::vector<std::pair<String, std::string>> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {String(), "0123456789abcdeffedcba9876543210"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(mps->of_md5(text), digest) << text.value_or("(null)");
  }
}

TEST_F(NvoMpsTest, DigestKeepsNothingBetweenCalls) {
  const String first = mps->of_md5("message digest");
  EXPECT_EQ(first, "f96b697d7cb7938d525a2f31aaf161d0");
  // Hashing other text in between, and using a fresh object, must both leave the result unchanged.
  mps->of_md5("something else entirely");
  EXPECT_EQ(mps->of_md5("message digest"), first);
  EXPECT_EQ(runvex::create<nvo_mps>()->of_md5("message digest"), first);
}

TEST(CharacterWalkTest, SameCharactersAsCuttingFromTheWholeText) {
  // Mixed widths and malformed bytes, long enough to cross windows and sections.
  std::string text;
  const std::vector<std::string> samples = {"a",        kZhong, "\xff",     kGrinning,
                                            "\xe4\xb8", "bc",   kFullComma, "\x80"};
  // Because 7 and 8 share no factor, i * 7 % 8 visits all eight samples in every run of eight,
  // mixing widths with broken sequences.
  for (int i = 0; i < 3000; ++i) text += samples[static_cast<std::size_t>(i * 7 % 8)];
  const String whole(text);
  const std::int32_t length = runvex::string_length_chars(whole).value();
  // Each next() must equal the single character string_mid_chars cuts at that position, and after
  // the last one it returns "".
  CharacterWalk characters(whole);
  for (std::int32_t i = 1; i <= length; ++i) {
    ASSERT_EQ(characters.next(), runvex::string_mid_chars(whole, i, 1)) << i;
  }
  EXPECT_EQ(characters.next(), "");
}

}  // namespace
}  // namespace morvane
