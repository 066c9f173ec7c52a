// runvex/object.h: script objects, their creation and destruction with the
// `constructor` and `destructor` events.
//
// Creation runs the ancestors' creation and the instance variables' (C++
// construction: bases, then members), then the `constructor` event. Destruction
// runs the `destructor` event, then the instance variables' destruction and the
// ancestors' (C++ destruction). An object held in an instance variable is a
// `Ref<T>` member made with `create<T>()`: it lives and dies with its owner.
//
// Every object is known to the runtime from its creation to its destruction, so a
// program's pointer to an object that is gone can be told from a live one
// (`is_live`) without reading through it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "runvex/errors.h"

namespace runvex {

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The name the script knows this object's class by.
  virtual std::string_view class_name() const = 0;

  // Events the runtime fires after creation and before destruction.
  virtual void constructor() {}
  virtual void destructor() {}

 protected:
  Object();
};

// Whether `object` is an object that exists now: false for null and for an object
// already destroyed. Never reads through the pointer. Memory freed by a destroyed
// object may hold a new object later; the pointer then names that one.
bool is_live(const Object* object);

// Fires an event of an object as the start of a chain: a failure inside ends the
// event and goes no further. Returns false when the event failed.
template <class T, class Event, class... Args>
bool fire_event(T& object, Event event, Args&&... args) {
  return protected_call([&] { std::invoke(event, object, std::forward<Args>(args)...); });
}

// Destroys an object: its `destructor` event, then the C++ destruction.
struct ObjectDestroyer {
  void operator()(Object* object) const {
    fire_event(*object, &Object::destructor);
    delete object;
  }
};

// An owning reference: the object is destroyed with the reference.
template <class T>
using Ref = std::unique_ptr<T, ObjectDestroyer>;

// The script's `create`: a new object of class T, its `constructor` event fired.
template <class T, class... Args>
Ref<T> create(Args&&... args) {
  Ref<T> object(new T(std::forward<Args>(args)...));
  fire_event(static_cast<Object&>(*object), &Object::constructor);
  return object;
}

// A reference that the script uses: null raises 20502. Returns false when the
// reference is null and the error was handled, so the caller skips the operation.
inline bool ensure_object(const void* reference) {
  if (reference) return true;
  raise_runtime_error(RuntimeError::null_object_reference);
  return false;
}

// As ensure_object, for a pointer that comes from outside the C++ code (a program
// at the dynamic boundary): one to a destroyed object counts as null.
inline bool ensure_live_object(const Object* object) {
  return ensure_object(is_live(object) ? object : nullptr);
}

}  // namespace runvex
