// runvex/runtime.h: the dynamic boundary. A program loads a library, creates an
// object by class name, calls its functions by name and destroys it:
//
//   runvex::Runtime runtime;
//   runtime.load_library("libmorvane.so");
//   runvex::Object* dnum = runtime.create("nvo_dnum");
//   std::vector<runvex::Value> args{runvex::Long(12), runvex::Long(10)};
//   runvex::CallResult r = runtime.call(dnum, "of_and", args);   // r.value: long 8
//   runtime.destroy(dnum);
//
// Failures stop here: a call whose routine fails reports it in its result and the
// program goes on. No exception leaves `create`, `call` or `destroy`.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runvex/class_registry.h"
#include "runvex/errors.h"
#include "runvex/value.h"

namespace runvex {

struct CallResult {
  bool ok = false;
  Value value;          // the function's result; empty for none
  std::string failure;  // why the call failed
  // The runtime error that ended the call (20501, 20502, ...); 0 when it succeeded or
  // failed for another reason (no such function, an exception inside the routine).
  int error = 0;
  explicit operator bool() const { return ok; }
};

class Runtime {
 public:
  Runtime();
  // Destroys the objects it created that are still alive, newest first, each with its
  // `destructor` event (also those that such an event creates), then unloads.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void register_class(ClassInfo info) { classes_.add(std::move(info)); }

  // Opens a shared library and calls each of its registration exports, the ones that
  // RUNVEX_EXPORT_CLASS made (library_export.h); no other export of the library is
  // called, whatever its name. False, with `error` set, when the library cannot be
  // opened or has no registration export.
  bool load_library(const std::string& path, std::string* error = nullptr);

  // A new object of a registered class with its `constructor` event fired, owned by
  // the runtime until `destroy`; null for an unknown class and when the creation or
  // the `constructor` event fails (the object is then freed again).
  Object* create(std::string_view class_name);

  // Calls a function by name. By-reference arguments receive what the function
  // wrote. A null or destroyed object raises 20502 (handled: the call does nothing
  // and succeeds); an unknown function or a failed routine gives a result with `ok`
  // false.
  CallResult call(Object* object, std::string_view function, std::span<Value> arguments);

  // Fires the `destructor` event and frees an object made by `create`. False for an
  // object this runtime does not own, and for a null or destroyed one (which raises
  // 20502). When the `destructor` event fails, the object is left as it was and
  // false is returned. A destroy from within the object's own `destructor` event
  // does nothing and gives false; the destroy that fired the event frees it.
  bool destroy(Object* object);

 private:
  struct LoadedLibrary;

  // Declared first so that it is destroyed last: objects and class tables hold
  // code of the libraries.
  std::vector<std::unique_ptr<LoadedLibrary>> libraries_;
  ClassRegistry classes_;
  std::vector<Ref<Object>> objects_;
  std::vector<const Object*> in_destructor_;  // objects whose `destructor` event runs now
};

}  // namespace runvex
