// uo_file_time's table of functions for dynamic calls, and its registration export.
#include "runvex/class_builder.h"
#include "runvex/library_export.h"
#include "uo_file_time/uo_file_time.h"

namespace morvane {
namespace {

runvex::ClassInfo uo_file_time_class() {
  return runvex::ClassBuilder<uo_file_time>("uo_file_time")
      .function("of_get_file_time", &uo_file_time::of_get_file_time)
      .function("of_set_file_time", &uo_file_time::of_set_file_time)
      .build();
}

}  // namespace
}  // namespace morvane

RUNVEX_EXPORT_CLASS(morvane, uo_file_time, morvane::uo_file_time_class())
