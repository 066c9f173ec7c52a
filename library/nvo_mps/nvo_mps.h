// nvo_mps: the MD5 digest of a text computed in script arithmetic, every 32-bit word
// operation built on the digit strings of nvo_dnum.
#pragma once

#include <string_view>

#include "nvo_dnum/nvo_dnum.h"
#include "runvex/array.h"
#include "runvex/object.h"
#include "runvex/types.h"

namespace morvane {

// Words are `long` values carrying 32-bit patterns. AND, OR, XOR and the digit-string
// conversions go through the owned `inv_dnum`; complement and addition are plain
// wrapping arithmetic.
class nvo_mps : public runvex::Object {
 public:
  std::string_view class_name() const override { return "nvo_mps"; }

  // a + b modulo 2^32; null when either is null.
  runvex::Long of_add(runvex::Long a, runvex::Long b);
  // Pads the message and packs it into words (four characters a word, the first in
  // the lowest byte, then the marker 128 and the length); `words` holds exactly
  // those words afterwards. Always 1.
  runvex::Long of_to_words(runvex::String message, runvex::Array<runvex::Long>& words);

  // The round functions of MD5 and the steps built on them: each step gives
  // b + rotl(a + round(b, c, d) + x + t, s).
  runvex::Long of_f(runvex::Long x, runvex::Long y, runvex::Long z);
  runvex::Long of_ff(runvex::Long a, runvex::Long b, runvex::Long c, runvex::Long d, runvex::Long x,
                     runvex::Long s, runvex::Long t);
  runvex::Long of_g(runvex::Long x, runvex::Long y, runvex::Long z);
  runvex::Long of_gg(runvex::Long a, runvex::Long b, runvex::Long c, runvex::Long d, runvex::Long x,
                     runvex::Long s, runvex::Long t);
  runvex::Long of_h(runvex::Long x, runvex::Long y, runvex::Long z);
  runvex::Long of_hh(runvex::Long a, runvex::Long b, runvex::Long c, runvex::Long d, runvex::Long x,
                     runvex::Long s, runvex::Long t);
  runvex::Long of_i(runvex::Long x, runvex::Long y, runvex::Long z);
  runvex::Long of_ii(runvex::Long a, runvex::Long b, runvex::Long c, runvex::Long d, runvex::Long x,
                     runvex::Long s, runvex::Long t);

  // Eight lower-case hex digits, the word's lowest byte first.
  runvex::String of_word_to_hex(runvex::Long w);
  // Zero-filling right shift for counts 0 to 30; any other count is a division by
  // zero (20501), 0 when the runtime goes on.
  runvex::Long of_shift_right(runvex::Long value, runvex::Long count);
  // Left rotation: shift left by count OR shift right by 32 - count.
  runvex::Long of_rotate_left(runvex::Long value, runvex::Long count);
  // 2^(n+1) - 1 and 2^n for n from 0 to 30; 0 for any other n and for null.
  runvex::Long of_low_mask(runvex::Long n);
  runvex::Long of_pow2(runvex::Long n);
  // The low 32 bits of value * 2^count for counts 0 to 30; 0 for any other count.
  runvex::Long of_shift_left(runvex::Long value, runvex::Long count);
  // The first UTF-16 unit of the text's first character, as a signed 16-bit number.
  runvex::Integer of_char_code(runvex::String ch);

  // The digest of the text as 32 hex digits; a null text gives the digits of the
  // initial chaining words.
  runvex::String of_md5(runvex::String text);

  runvex::Ref<nvo_dnum> inv_dnum = runvex::create<nvo_dnum>();

 private:
  // The 32-bit pattern of a value, built for a negative one from its digit string.
  runvex::Long word_pattern(runvex::Long value);
  // The word count of a prepared message of `length` characters; null for null.
  static runvex::Long word_count(runvex::Long length);
  // of_char_code of a text that is one character already.
  static runvex::Integer char_code(std::string_view character);
};

}  // namespace morvane
