// A small library of one class, nvo_counter, used by the dynamic-call example and
// the runtime's tests: the shape every library of script objects has.
#include "runvex/arithmetic.h"
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace {

class nvo_counter : public runvex::Object {
 public:
  std::string_view class_name() const override { return "nvo_counter"; }

  // Adds `step` to `total`, which the caller passes by reference; returns the new total.
  runvex::Long of_add(runvex::Long step, runvex::Long& total) {
    total = runvex::add(total, step);
    ++calls_;
    return total;
  }

  runvex::Long of_calls() const { return calls_; }

  // Always fails, as a routine does when it meets a null object reference.
  runvex::Long of_fail() {
    runvex::raise_runtime_error(runvex::RuntimeError::null_object_reference);
    return 0;
  }

 private:
  std::int32_t calls_ = 0;
};

runvex::ClassInfo nvo_counter_class() {
  return runvex::ClassBuilder<nvo_counter>("nvo_counter")
      .function("of_add", &nvo_counter::of_add)
      .function("of_calls", &nvo_counter::of_calls)
      .function("of_fail", &nvo_counter::of_fail)
      .build();
}

}  // namespace

RUNVEX_EXPORT_CLASS(counter, nvo_counter, nvo_counter_class())
