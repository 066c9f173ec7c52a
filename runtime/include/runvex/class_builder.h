// runvex/class_builder.h: builds a ClassInfo from a C++ class and its member
// functions, so that a class's dynamic table is one list of names:
//
//   ClassBuilder<nvo_dnum>("nvo_dnum")
//       .function("of_and", &nvo_dnum::of_and)
//       .build();
//
// Argument and result types come from the member function's signature: a
// parameter taken by non-const reference is a by-reference argument and is
// written back to the caller after the call.
#pragma once

#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runvex/class_registry.h"
#include "runvex/structure.h"

namespace runvex {

namespace detail {

// How a C++ parameter or result type travels in a Value.
template <class T>
struct ValueTraits;

#define RUNVEX_SCALAR_TRAITS(T, TAG)                    \
  template <>                                           \
  struct ValueTraits<T> {                               \
    static constexpr ValueType type = ValueType::TAG;   \
    static T from(const Value& v) { return v.as<T>(); } \
    static Value to(const T& t) { return Value(t); }    \
  };
RUNVEX_SCALAR_TRAITS(Integer, integer)
RUNVEX_SCALAR_TRAITS(UInt, uint)
RUNVEX_SCALAR_TRAITS(Long, long_)
RUNVEX_SCALAR_TRAITS(ULong, ulong)
RUNVEX_SCALAR_TRAITS(Double, double_)
RUNVEX_SCALAR_TRAITS(Decimal, decimal)
RUNVEX_SCALAR_TRAITS(Boolean, boolean)
RUNVEX_SCALAR_TRAITS(Char, char_)
RUNVEX_SCALAR_TRAITS(String, string)
RUNVEX_SCALAR_TRAITS(Blob, blob)
RUNVEX_SCALAR_TRAITS(NullableDate, date)
RUNVEX_SCALAR_TRAITS(NullableTime, time)
RUNVEX_SCALAR_TRAITS(NullableDateTime, datetime)
#undef RUNVEX_SCALAR_TRAITS

// The object an argument holds. One that a program destroyed and still passes is a
// null object reference (handled, it arrives as null), whatever the parameter's type.
inline Object* live_argument_object(const Value& v) {
  Object* object = v.object();
  if (object && !ensure_live_object(object)) return nullptr;
  return object;
}

template <>
struct ValueTraits<Value> {
  static constexpr ValueType type = ValueType::empty;
  static Value from(const Value& v) {
    return v.type() == ValueType::object ? Value(live_argument_object(v)) : v;
  }
  static Value to(const Value& t) { return t; }
};

template <>
struct ValueTraits<ValueArray> {
  static constexpr ValueType type = ValueType::array;
  static ValueArray from(const Value& v) { return v.is_null() ? ValueArray() : v.array(); }
  static Value to(const ValueArray& t) { return Value(t); }
};

template <class E>
struct ValueTraits<Array<E>> {
  static constexpr ValueType type = ValueType::array;
  static Array<E> from(const Value& v) {
    return v.is_null() ? Array<E>() : typed_array<E>(v.array());
  }
  static Value to(const Array<E>& t) { return Value(boxed_array(t)); }
};

// A routine that takes a Structure cannot take null; one that takes a NullableStructure
// receives null as null.
template <>
struct ValueTraits<Structure> {
  static constexpr ValueType type = ValueType::structure;
  static Structure from(const Value& v) { return v.structure(); }
  static Value to(const Structure& t) { return Value(t); }
};

template <>
struct ValueTraits<NullableStructure> {
  static constexpr ValueType type = ValueType::structure;
  static NullableStructure from(const Value& v) {
    if (v.is_null()) return std::nullopt;
    return v.structure();
  }
  static Value to(const NullableStructure& t) {
    return t ? Value(*t) : Value::null_of(ValueType::structure);
  }
};

template <class O>
  requires std::is_base_of_v<Object, O>
struct ValueTraits<O*> {
  static constexpr ValueType type = ValueType::object;
  static O* from(const Value& v) {
    Object* object = live_argument_object(v);
    if (!object) return nullptr;
    if (auto* typed = dynamic_cast<O*>(object)) return typed;
    throw RoutineFailed("Object of class " + std::string(object->class_name()) +
                        " where another class is expected");
  }
  static Value to(O* t) { return Value(static_cast<Object*>(t)); }
};

template <class A>
using bare_t = std::remove_cvref_t<A>;

template <class A>
constexpr bool is_by_reference =
    std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class C, class R, class... A, std::size_t... I>
Value invoke_member(C& self, auto fn, [[maybe_unused]] std::span<Value> args,
                    std::index_sequence<I...>) {
  std::tuple<bare_t<A>...> locals{ValueTraits<bare_t<A>>::from(args[I])...};
  Value result;
  if constexpr (std::is_void_v<R>) {
    (self.*fn)(std::get<I>(locals)...);
  } else {
    result = ValueTraits<bare_t<R>>::to((self.*fn)(std::get<I>(locals)...));
  }
  ((is_by_reference<A> ? void(args[I] = ValueTraits<bare_t<A>>::to(std::get<I>(locals))) : void()),
   ...);
  return result;
}

}  // namespace detail

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string name) {
    info_.name = std::move(name);
    info_.factory = [] { return Ref<Object>(new C()); };
  }

  template <class R, class... A>
  ClassBuilder& function(std::string name, R (C::*fn)(A...)) {
    return add<R, A...>(std::move(name), fn);
  }
  template <class R, class... A>
  ClassBuilder& function(std::string name, R (C::*fn)(A...) const) {
    return add<R, A...>(std::move(name), fn);
  }

  ClassInfo build() const { return info_; }

 private:
  template <class R, class... A>
  ClassBuilder& add(std::string name, auto fn) {
    FunctionInfo f;
    f.name = std::move(name);
    f.parameters = {
        Parameter{detail::ValueTraits<detail::bare_t<A>>::type, detail::is_by_reference<A>}...};
    if constexpr (!std::is_void_v<R>) f.result = detail::ValueTraits<detail::bare_t<R>>::type;
    f.invoke = [fn](Object& self, std::span<Value> args) -> Value {
      auto* typed = dynamic_cast<C*>(&self);
      if (!typed) throw RoutineFailed("Function called on an object of another class");
      return detail::invoke_member<C, R, A...>(*typed, fn, args, std::index_sequence_for<A...>{});
    };
    info_.functions.push_back(std::move(f));
    return *this;
  }

  ClassInfo info_;
};

}  // namespace runvex
