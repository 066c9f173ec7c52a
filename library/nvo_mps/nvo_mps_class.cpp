// nvo_mps's table of functions for dynamic calls, and its registration export.
#include "nvo_mps/nvo_mps.h"
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace morvane {
namespace {

// Builds nvo_mps's description for dynamic calls; each string below is the name under which a
// dynamic call finds that function.
runvex::ClassInfo nvo_mps_class() {
  // All 18 public functions are listed, the MD5 steps and word helpers included, so a script can
  // call each one on its own. of_md5 reaches of_ff to of_ii through member pointers, not through
  // this table. The private helpers word_pattern, word_count and char_code are left out.
  return runvex::ClassBuilder<nvo_mps>("nvo_mps")
      .function("of_add", &nvo_mps::of_add)
      .function("of_to_words", &nvo_mps::of_to_words)
      .function("of_f", &nvo_mps::of_f)
      .function("of_ff", &nvo_mps::of_ff)
      .function("of_g", &nvo_mps::of_g)
      .function("of_gg", &nvo_mps::of_gg)
      .function("of_h", &nvo_mps::of_h)
      .function("of_hh", &nvo_mps::of_hh)
      .function("of_i", &nvo_mps::of_i)
      .function("of_ii", &nvo_mps::of_ii)
      .function("of_word_to_hex", &nvo_mps::of_word_to_hex)
      .function("of_shift_right", &nvo_mps::of_shift_right)
      .function("of_rotate_left", &nvo_mps::of_rotate_left)
      .function("of_low_mask", &nvo_mps::of_low_mask)
      .function("of_pow2", &nvo_mps::of_pow2)
      .function("of_shift_left", &nvo_mps::of_shift_left)
      .function("of_char_code", &nvo_mps::of_char_code)
      .function("of_md5", &nvo_mps::of_md5)
      .build();
}

}  // namespace
}  // namespace morvane

// Exports nvo_mps under the morvane namespace with the description above; inv_dnum is a field, not
// a function, so it has no entry.
RUNVEX_EXPORT_CLASS(morvane, nvo_mps, morvane::nvo_mps_class())
