// nvo_mps: preparation of a message into MD5's padded array of 32-bit words.
#include <cstdint>

#include "nvo_dnum/character_walk.h"
#include "nvo_mps/nvo_mps.h"
#include "runvex/arithmetic.h"
#include "runvex/text.h"

namespace morvane {

using runvex::Long;
using runvex::String;

namespace {

// Whether `index` names an element that the array already has.
bool within(const runvex::Array<Long>& array, Long index) {
  return index && *index >= 1 && *index <= array.upper_bound();
}

}  // namespace

// 16 words for each started block of 64 positions, the marker and the two length
// words included. Taken in 32 bits, so texts past 131,071 characters keep RFC 1321's
// layout and the digest's block count stays this count / 16.
Long nvo_mps::word_count(Long length) {
  if (!length) return std::nullopt;
  const Long blocks = runvex::to_long(runvex::real_multiply(*length + 8.0, 0.015625));
  return runvex::mul(runvex::add(blocks, Long(1)), Long(16));
}

Long nvo_mps::of_to_words(String message, runvex::Array<Long>& words) {
  if (!runvex::ensure_object(inv_dnum.get())) return std::nullopt;
  const Long length = runvex::string_length_chars(message);
  const Long count = word_count(length);

  runvex::Array<Long> prepared;
  if (count) prepared.items().assign(static_cast<std::size_t>(*count), Long(0));

  // ORs `code`, shifted to byte position `position` (0 to 3), into word `index`.
  auto put = [&](Long index, Long code, std::int32_t position) {
    if (!within(prepared, index)) return;
    Long& word = prepared.at(index);
    word = inv_dnum->of_or(word, of_shift_left(code, 8 * position));
  };

  // Character i goes into word i div 4 + 1, taken in 32 bits like the word count.
  CharacterWalk characters(message);
  for (std::int32_t i = 0; length && i < *length; ++i) {
    // The walk gives one character, which is its own first character.
    const runvex::Integer code = char_code(characters.next());
    // The code enters with its sign: a unit of 32768 or more sets the high bits.
    const Long wide = code ? Long(*code) : Long();
    put(runvex::add(runvex::to_long(runvex::real_multiply(i, 0.25)), Long(1)), wide, i % 4);
  }
  if (length) {
    put(runvex::add(runvex::to_long(runvex::real_multiply(*length, 0.25)), Long(1)), 128,
        *length % 4);
  }
  if (within(prepared, runvex::sub(count, Long(1)))) {
    Long& bits_low = prepared.at(runvex::sub(count, Long(1)));
    bits_low = inv_dnum->of_or(bits_low, of_shift_left(length, 3));
  }
  if (within(prepared, count)) {
    Long& bits_high = prepared.at(count);
    bits_high = inv_dnum->of_or(bits_high, of_shift_right(length, 29));
  }
  words = std::move(prepared);
  return 1;
}

}  // namespace morvane
