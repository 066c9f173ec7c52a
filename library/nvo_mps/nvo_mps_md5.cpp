// nvo_mps: the MD5 digest of a text (RFC 1321), block by block over the prepared
// words, every word operation a function of the class.
#include <array>
#include <cstdint>

#include "nvo_mps/nvo_mps.h"
#include "runvex/arithmetic.h"
#include "runvex/array.h"
#include "runvex/text.h"

namespace morvane {

using runvex::Long;
using runvex::String;

namespace {

// The per-step rotation amounts of RFC 1321, four for each round in the order that
// its steps cycle through them.
constexpr std::array<std::int32_t, 16> kShifts = {7, 12, 17, 22, 5, 9,  14, 20,
                                                  4, 11, 16, 23, 6, 10, 15, 21};

// The step constants T1 to T64: the whole part of 2^32 * |sin i|.
constexpr std::array<std::uint32_t, 64> kConstants = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The word of step j (0 to 15) of round r (0 to 3), counted from the block's start.
constexpr std::int32_t word_of_step(int r, std::int32_t j) {
  switch (r) {
    case 0:
      return j;
    case 1:
      return (1 + 5 * j) % 16;
    case 2:
      return (5 + 3 * j) % 16;
    default:
      return (7 * j) % 16;
  }
}

using StepFunction = Long (nvo_mps::*)(Long, Long, Long, Long, Long, Long, Long);
constexpr std::array<StepFunction, 4> kSteps = {&nvo_mps::of_ff, &nvo_mps::of_gg, &nvo_mps::of_hh,
                                                &nvo_mps::of_ii};

}  // namespace

String nvo_mps::of_md5(String text) {
  runvex::Array<Long> shifts = runvex::Array<Long>::bounded(16);
  for (std::int32_t i = 0; i < 16; ++i) shifts.set(i + 1, kShifts[static_cast<std::size_t>(i)]);
  Long a = 1732584193;   // 0x67452301
  Long b = -271733879;   // 0xEFCDAB89
  Long c = -1732584194;  // 0x98BADCFE
  Long d = 271733878;    // 0x10325476

  runvex::Array<Long> words;
  of_to_words(text, words);

  const Long count = word_count(runvex::string_length_chars(text));

  for (std::int32_t k = 1; count && k - 1 < *count; k += 16) {
    const Long aa = a, bb = b, cc = c, dd = d;
    for (int r = 0; r < 4; ++r) {
      for (std::int32_t j = 0; j < 16; ++j) {
        // Step j updates a, d, c, b in turn, each time with the other three rotated.
        Long* cycle[4] = {&a, &b, &c, &d};
        const int first = (4 - j % 4) % 4;
        Long& target = *cycle[first];
        const Long x = words.get(k + word_of_step(r, j));
        const Long s = shifts.get(4 * r + j % 4 + 1);
        const Long t = static_cast<std::int32_t>(kConstants[static_cast<std::size_t>(16 * r + j)]);
        target = (this->*kSteps[static_cast<std::size_t>(r)])(target, *cycle[(first + 1) % 4],
                                                              *cycle[(first + 2) % 4],
                                                              *cycle[(first + 3) % 4], x, s, t);
      }
    }
    a = of_add(a, aa);
    b = of_add(b, bb);
    c = of_add(c, cc);
    d = of_add(d, dd);
  }

  // The joined digits are the digest as they are: lower case kept.
  String digest = runvex::string_concat(of_word_to_hex(a), of_word_to_hex(b));
  digest = runvex::string_concat(digest, of_word_to_hex(c));
  return runvex::string_concat(digest, of_word_to_hex(d));
}

}  // namespace morvane
