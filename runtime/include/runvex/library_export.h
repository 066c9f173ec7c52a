// runvex/library_export.h: the registration export of a class in a shared library.
//
//   RUNVEX_EXPORT_CLASS(morvane, nvo_dnum, nvo_dnum_class())
//
// defines `extern "C" void morvane_register_nvo_dnum(runvex::Runtime*)`, which
// `Runtime::load_library` finds and calls. Nothing thrown crosses it.
#pragma once

#include "runvex/runtime.h"

#define RUNVEX_EXPORT_CLASS(library, class_name, class_info_expression)                   \
  extern "C" __attribute__((visibility("default"))) void library##_register_##class_name( \
      runvex::Runtime* runtime) noexcept {                                                \
    if (runtime) runtime->register_class(class_info_expression);                          \
  }
