// runvex/value.h: the boxed value that dynamic calls, arrays of any type and
// structures carry.
//
// A Value is a type tag plus a payload. An empty Value (default-constructed) means
// "no value at all" and is not the same as a typed null: Value(Long{}) is a null
// `long`. Inside C++, code uses the typed aliases of types.h; the box exists only
// where the type is known at run time. Type and member definitions (structure.h,
// reflection.h) box too, so that a program can hand them to a routine it calls by
// name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "runvex/array.h"
#include "runvex/decimal.h"
#include "runvex/types.h"

namespace runvex {

class Object;
class Structure;
class Value;
struct MemberDefinition;
struct TypeDefinition;

// The script's type names; a name that is a C++ keyword takes a trailing underscore.
enum class ValueType {
  empty,  // no value; also "any type" where a parameter accepts every type
  integer,
  uint,
  long_,
  ulong,
  double_,
  decimal,
  boolean,
  char_,
  string,
  blob,
  date,
  time,
  datetime,
  array,
  structure,
  object,
  type_definition,
  member_definition,
};

// The script's name of a type: "integer", "ulong", "string", "structure", ...
const char* type_name(ValueType type);

using ValueArray = Array<Value>;

namespace detail {
// What a box reads as once its contents have been moved away: an empty array, a
// record of a type without members, a null member definition.
template <class T>
const T& moved_from_contents();
template <>
const ValueArray& moved_from_contents<ValueArray>();
template <>
const Structure& moved_from_contents<Structure>();
template <>
const MemberDefinition& moved_from_contents<MemberDefinition>();

// Owns a T on the heap and copies it deeply; lets Value hold the recursive types.
// Moving takes the heap object along, so the box moved from holds nothing of its own
// and reads as moved_from_contents<T>() until it is written: every operation on it
// stays valid.
template <class T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(copy_of(other)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    ptr_ = copy_of(other);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;
  const T& operator*() const { return ptr_ ? *ptr_ : moved_from_contents<T>(); }
  T& operator*() {
    if (!ptr_) ptr_ = std::make_unique<T>(moved_from_contents<T>());
    return *ptr_;
  }

 private:
  static std::unique_ptr<T> copy_of(const Box& other) {
    return other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
  }

  std::unique_ptr<T> ptr_;
};
}  // namespace detail

class Value {
 public:
  using Payload =
      std::variant<std::monostate, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t, double,
                   DecimalNumber, bool, char, std::string, std::vector<std::uint8_t>, Date, Time,
                   DateTime, detail::Box<ValueArray>, detail::Box<Structure>, Object*,
                   std::shared_ptr<const TypeDefinition>, detail::Box<MemberDefinition>>;
  Value();
  Value(Integer v);
  Value(UInt v);
  Value(Long v);
  Value(ULong v);
  Value(Double v);
  Value(Decimal v);
  Value(Boolean v);
  Value(Char v);
  Value(String v);
  Value(const char* v);
  Value(Blob v);
  Value(NullableDate v);
  Value(NullableTime v);
  Value(NullableDateTime v);
  Value(ValueArray v);
  Value(Structure v);
  Value(Object* v);
  // A null pointer is a null type definition.
  Value(std::shared_ptr<const TypeDefinition> v);
  Value(MemberDefinition v);
  // A null of the given type.
  static Value null_of(ValueType type);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  ValueType type() const { return type_; }
  bool is_empty() const { return type_ == ValueType::empty; }
  bool is_null() const { return std::holds_alternative<std::monostate>(payload_); }

  // The value as a script type. Whole numbers and doubles convert among themselves
  // as an assignment does (truncation toward zero, wrapping); a decimal converts to
  // them the same way, and whole numbers convert to a decimal exactly. An empty value
  // or a null of any type gives null; any other mismatch ends the routine with
  // failure. A null type definition is a null pointer, and a null member definition
  // one without a type: the reflection operations raise 20502 when they use either.
  template <class T>
  T as() const;

  // The array, structure or object held; anything else ends the routine with failure,
  // null too (a null object gives a null pointer).
  const ValueArray& array() const;
  ValueArray& array();
  const Structure& structure() const;
  Structure& structure();
  Object* object() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Value(ValueType type, Payload payload);

  ValueType type_;
  Payload payload_;
};

template <>
Integer Value::as<Integer>() const;
template <>
UInt Value::as<UInt>() const;
template <>
Long Value::as<Long>() const;
template <>
ULong Value::as<ULong>() const;
template <>
Double Value::as<Double>() const;
template <>
Decimal Value::as<Decimal>() const;
template <>
Boolean Value::as<Boolean>() const;
template <>
Char Value::as<Char>() const;
template <>
String Value::as<String>() const;
template <>
Blob Value::as<Blob>() const;
template <>
NullableDate Value::as<NullableDate>() const;
template <>
NullableTime Value::as<NullableTime>() const;
template <>
NullableDateTime Value::as<NullableDateTime>() const;
template <>
std::shared_ptr<const TypeDefinition> Value::as<std::shared_ptr<const TypeDefinition>>() const;
template <>
MemberDefinition Value::as<MemberDefinition>() const;

// Conversions between a boxed array and a typed one, element by element.
template <class T>
Array<T> typed_array(const ValueArray& values) {
  std::vector<T> items;
  items.reserve(values.items().size());
  for (const Value& v : values.items()) items.push_back(v.as<T>());
  return values.is_bounded() ? Array<T>::bounded(std::move(items)) : Array<T>(std::move(items));
}

template <class T>
ValueArray boxed_array(const Array<T>& typed) {
  std::vector<Value> items;
  items.reserve(typed.items().size());
  for (const T& v : typed.items()) items.emplace_back(v);
  return typed.is_bounded() ? ValueArray::bounded(std::move(items)) : ValueArray(std::move(items));
}

}  // namespace runvex
