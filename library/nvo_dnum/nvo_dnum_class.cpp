// nvo_dnum's table of functions for dynamic calls, and its registration export.
#include "nvo_dnum/nvo_dnum.h"
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace morvane {
namespace {

// Builds the class description that dynamic calls go through; it sits in an unnamed namespace, so
// within this file the export below is its only user.
runvex::ClassInfo nvo_dnum_class() {
  // Only the nine script-facing functions are listed: long_to_bin, bin_not and bin_to_long, which
  // work on stack buffers, can be called from C++ alone.
  return runvex::ClassBuilder<nvo_dnum>("nvo_dnum")
      .function("of_ulong_to_bin", &nvo_dnum::of_ulong_to_bin)
      .function("of_long_to_bin", &nvo_dnum::of_long_to_bin)
      .function("of_bin_to_ulong", &nvo_dnum::of_bin_to_ulong)
      .function("of_bin_to_long", &nvo_dnum::of_bin_to_long)
      .function("of_bin_not", &nvo_dnum::of_bin_not)
      .function("of_bin_negate", &nvo_dnum::of_bin_negate)
      .function("of_and", &nvo_dnum::of_and)
      .function("of_or", &nvo_dnum::of_or)
      .function("of_xor", &nvo_dnum::of_xor)
      .build();
}

}  // namespace
}  // namespace morvane

// Exports the class under the morvane namespace and the name nvo_dnum, carrying the description
// built above.
RUNVEX_EXPORT_CLASS(morvane, nvo_dnum, morvane::nvo_dnum_class())
