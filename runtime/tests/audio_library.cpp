// A library test of load_library: besides its class it exports a function of its own
// whose name looks like a registration export. Built twice, with the class and
// without it (AUDIO_WITHOUT_CLASS).
#include "runvex/class_builder.h"
#include "runvex/library_export.h"

namespace {

std::int32_t volume_calls = 0;

}  // namespace

// The library's own interface: takes a volume, not a runtime.
extern "C" __attribute__((visibility("default"))) void audio_register_volume(int volume) {
  (void)volume;
  ++volume_calls;
}

#ifndef AUDIO_WITHOUT_CLASS
namespace {

class nvo_mixer : public runvex::Object {
 public:
  std::string_view class_name() const override { return "nvo_mixer"; }
  runvex::Long of_volume_calls() const { return volume_calls; }
};

runvex::ClassInfo nvo_mixer_class() {
  return runvex::ClassBuilder<nvo_mixer>("nvo_mixer")
      .function("of_volume_calls", &nvo_mixer::of_volume_calls)
      .build();
}

}  // namespace

RUNVEX_EXPORT_CLASS(audio, nvo_mixer, nvo_mixer_class())
#endif
