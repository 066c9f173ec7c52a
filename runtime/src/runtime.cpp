// The dynamic boundary: libraries, creation by class name, calls by function name.
#include "runvex/runtime.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

#include "library_exports.h"
#include "runvex/library_export.h"

namespace runvex {

struct Runtime::LoadedLibrary {
  void* handle = nullptr;
  ~LoadedLibrary() {
    if (handle) dlclose(handle);
  }
};

namespace {

// Marks an object as in its `destructor` event for as long as the mark lives, however
// the event ends.
class EventMark {
 public:
  EventMark(std::vector<const Object*>& marks, const Object* object)
      : marks_(marks), object_(object) {
    marks_.push_back(object_);
  }
  ~EventMark() { marks_.erase(std::ranges::find(marks_, object_)); }
  EventMark(const EventMark&) = delete;
  EventMark& operator=(const EventMark&) = delete;

 private:
  std::vector<const Object*>& marks_;
  const Object* object_;
};

}  // namespace

Runtime::Runtime() = default;

Runtime::~Runtime() {
  // Newest first. Each object leaves the list before its `destructor` event runs: a
  // destroy of it from that event finds nothing to do, and an object that the event
  // creates joins the list and goes in its turn.
  while (!objects_.empty()) {
    Ref<Object> newest = std::move(objects_.back());
    objects_.pop_back();
  }
  classes_.clear();
}

bool Runtime::load_library(const std::string& path, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  auto library = std::make_unique<LoadedLibrary>();
  library->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library->handle) return fail(dlerror());

  // dlopen may have found the file through the search path: ask which file it is.
  link_map* map = nullptr;
  if (dlinfo(library->handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
    return fail("cannot locate " + path);
  }
  auto names = detail::exported_data_objects(map->l_name);
  if (!names) return fail("cannot read the exports of " + path);

  // Only what RUNVEX_EXPORT_CLASS marked is called: a function of the library is never
  // called on the strength of its name alone.
  int registered = 0;
  for (const std::string& name : *names) {
    if (!name.starts_with(kClassExportPrefix)) continue;
    const auto* mark = static_cast<const ClassExport*>(dlsym(library->handle, name.c_str()));
    if (!mark || !mark->register_class) continue;
    mark->register_class(this);
    ++registered;
  }
  if (registered == 0) return fail(path + " registers no class");
  libraries_.push_back(std::move(library));
  return true;
}

Object* Runtime::create(std::string_view class_name) {
  const ClassInfo* info = classes_.find(class_name);
  if (!info || !info->factory) return nullptr;
  Object* created = nullptr;
  protected_call([&] {
    // Until its `constructor` event has run, a failure frees the object without
    // firing its `destructor` event: it never came to be.
    std::unique_ptr<Object> made(info->factory().release());
    if (!made) return;
    made->constructor();
    objects_.reserve(objects_.size() + 1);  // so that taking it over cannot fail
    objects_.emplace_back(made.release());
    created = objects_.back().get();
  });
  return created;
}

CallResult Runtime::call(Object* object, std::string_view function, std::span<Value> arguments) {
  CallResult result;
  result.ok = protected_call(
      [&] {
        if (!ensure_live_object(object)) return;
        const ClassInfo* info = classes_.find(object->class_name());
        const FunctionInfo* target = info ? info->find_function(function, arguments) : nullptr;
        if (!target) {
          throw RoutineFailed("No function " + std::string(function) + " of class " +
                              std::string(object->class_name()) + " takes these arguments");
        }
        result.value = target->invoke(*object, arguments);
      },
      &result.failure, &result.error);
  return result;
}

bool Runtime::destroy(Object* object) {
  bool destroyed = false;
  protected_call([&] {
    if (!ensure_live_object(object)) return;
    auto owned = [&](const Ref<Object>& held) { return held.get() == object; };
    if (std::none_of(objects_.begin(), objects_.end(), owned)) return;
    // A destroy from the object's own `destructor` event, however deep, does nothing:
    // the outer destroy finishes the job.
    if (std::ranges::find(in_destructor_, object) != in_destructor_.end()) return;
    EventMark in_event(in_destructor_, object);
    // The event may destroy other objects of this runtime: look the object up again
    // after it.
    object->destructor();
    auto it = std::find_if(objects_.begin(), objects_.end(), owned);
    if (it == objects_.end()) return;
    std::unique_ptr<Object> doomed(it->release());  // its event has run
    objects_.erase(it);
    destroyed = true;
  });
  return destroyed;
}

}  // namespace runvex
