// Object's out-of-line constructor and destructor anchor its type information in the
// runtime library, so every library sees one Object type, and keep the set of live
// objects that the dynamic boundary checks a program's pointers against.
#include "runvex/object.h"

#include <mutex>
#include <unordered_set>

namespace runvex {

namespace {

struct LiveObjects {
  std::mutex mutex;
  std::unordered_set<const Object*> objects;
};

// Never destroyed, so objects that outlive static destruction still find it.
LiveObjects& live_objects() {
  static LiveObjects* live = new LiveObjects;
  return *live;
}

}  // namespace

Object::Object() {
  LiveObjects& live = live_objects();
  std::lock_guard lock(live.mutex);
  live.objects.insert(this);
}

Object::~Object() {
  LiveObjects& live = live_objects();
  std::lock_guard lock(live.mutex);
  live.objects.erase(this);
}

bool is_live(const Object* object) {
  if (!object) return false;
  LiveObjects& live = live_objects();
  std::lock_guard lock(live.mutex);
  return live.objects.contains(object);
}

}  // namespace runvex
