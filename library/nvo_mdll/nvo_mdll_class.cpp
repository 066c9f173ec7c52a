// nvo_mdll's table of functions for dynamic calls, and its registration export.
#include "nvo_mdll/nvo_mdll.h"
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace morvane {
namespace {

runvex::ClassInfo nvo_mdll_class() {
  return runvex::ClassBuilder<nvo_mdll>("nvo_mdll")
      .function("of_md5_file", &nvo_mdll::of_md5_file)
      .function("of_to_hex", &nvo_mdll::of_to_hex)
      .build();
}

}  // namespace
}  // namespace morvane

RUNVEX_EXPORT_CLASS(morvane, nvo_mdll, morvane::nvo_mdll_class())
