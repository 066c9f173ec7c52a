// nvo_sizeof's table of functions for dynamic calls, and its registration export.
#include "nvo_sizeof/nvo_sizeof.h"
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace morvane {
namespace {

// Names the member-pointer type of the of_sizeof overload that takes a T; converting
// &nvo_sizeof::of_sizeof to SizeOf<T> picks that one overload, which the overloaded name alone
// cannot do.
template <class T>
using SizeOf = runvex::Long (nvo_sizeof::*)(T);

runvex::ClassInfo nvo_sizeof_class() {
  // The seven of_sizeof entries share one name and differ only in parameter type, so a dynamic
  // call by that name is left to the builder to match by argument type; the three list and record
  // functions are not overloaded and need no cast.
  return runvex::ClassBuilder<nvo_sizeof>("nvo_sizeof")
      .function("of_sizeof", SizeOf<runvex::Long>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::ULong>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::Integer>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::UInt>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::Char>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::String>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof", SizeOf<runvex::Boolean>(&nvo_sizeof::of_sizeof))
      .function("of_sizeof_values", &nvo_sizeof::of_sizeof_values)
      .function("of_sizeof_struct", &nvo_sizeof::of_sizeof_struct)
      .function("of_sizeof_vars", &nvo_sizeof::of_sizeof_vars)
      .build();
}

}  // namespace
}  // namespace morvane

// Exports the built class information from the library under the namespace morvane and the class
// name nvo_sizeof.
RUNVEX_EXPORT_CLASS(morvane, nvo_sizeof, morvane::nvo_sizeof_class())
