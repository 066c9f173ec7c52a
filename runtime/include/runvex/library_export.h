// runvex/library_export.h: the registration export of a class in a shared library.
//
//   RUNVEX_EXPORT_CLASS(morvane, nvo_dnum, nvo_dnum_class())
//
// defines `extern "C" void morvane_register_nvo_dnum(runvex::Runtime*)` and the mark
// `runvex_class_export_morvane_nvo_dnum`, an exported ClassExport that points at it.
// `Runtime::load_library` calls what the marks point at and no other export of the
// library, whatever its name. Nothing thrown crosses the registration function.
#pragma once

#include "runvex/runtime.h"

namespace runvex {

using RegisterClassFunction = void (*)(Runtime*) noexcept;

// The mark of one registration export, found by its name's prefix.
struct ClassExport {
  RegisterClassFunction register_class;
};

inline constexpr const char* kClassExportPrefix = "runvex_class_export_";

}  // namespace runvex

#define RUNVEX_EXPORT_CLASS(library, class_name, class_info_expression)                   \
  extern "C" __attribute__((visibility("default"))) void library##_register_##class_name( \
      runvex::Runtime* runtime) noexcept {                                                \
    if (runtime) runtime->register_class(class_info_expression);                          \
  }                                                                                       \
  extern "C" __attribute__((visibility("default")))                                       \
  const runvex::ClassExport runvex_class_export_##library##_##class_name{                 \
      &library##_register_##class_name};
