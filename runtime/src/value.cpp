// The boxed value: construction, conversion between script types, comparison.
#include "runvex/value.h"

#include <type_traits>

#include "runvex/arithmetic.h"
#include "runvex/structure.h"

namespace runvex {

// Each ValueType gets a fixed script name; the empty type reports itself as "any".
const char* type_name(ValueType type) {
  switch (type) {
    case ValueType::empty:
      return "any";
    case ValueType::integer:
      return "integer";
    case ValueType::uint:
      return "uint";
    case ValueType::long_:
      return "long";
    case ValueType::ulong:
      return "ulong";
    case ValueType::double_:
      return "double";
    case ValueType::decimal:
      return "decimal";
    case ValueType::boolean:
      return "boolean";
    case ValueType::char_:
      return "char";
    case ValueType::string:
      return "string";
    case ValueType::blob:
      return "blob";
    case ValueType::date:
      return "date";
    case ValueType::time:
      return "time";
    case ValueType::datetime:
      return "datetime";
    case ValueType::array:
      return "array";
    case ValueType::structure:
      return "structure";
    case ValueType::object:
      return "object";
    case ValueType::type_definition:
      return "typedefinition";
    case ValueType::member_definition:
      return "memberdefinition";
  }
  // Reached only for a value outside the listed enumerators, which also reads as "any".
  return "any";
}

namespace detail {

// One shared empty instance per boxed type, built on first use and never changed.
template <>
const ValueArray& moved_from_contents<ValueArray>() {
  static const ValueArray empty;
  return empty;
}
template <>
const Structure& moved_from_contents<Structure>() {
  // A Structure cannot be built without a type, so the empty one uses the memberless record type.
  static const Structure empty(memberless_record_type());
  return empty;
}
template <>
const MemberDefinition& moved_from_contents<MemberDefinition>() {
  static const MemberDefinition null;
  return null;
}

}  // namespace detail

namespace {
template <class T>
Value::Payload payload_of(const std::optional<T>& v) {
  if (!v) return std::monostate{};
  return *v;
}
}  // namespace

// A default Value has the empty type and a null payload.
Value::Value() : type_(ValueType::empty), payload_(std::monostate{}) {}
Value::Value(ValueType type, Payload payload) : type_(type), payload_(std::move(payload)) {}
Value::Value(Integer v) : Value(ValueType::integer, payload_of(v)) {}
Value::Value(UInt v) : Value(ValueType::uint, payload_of(v)) {}
Value::Value(Long v) : Value(ValueType::long_, payload_of(v)) {}
Value::Value(ULong v) : Value(ValueType::ulong, payload_of(v)) {}
Value::Value(Double v) : Value(ValueType::double_, payload_of(v)) {}
Value::Value(Decimal v) : Value(ValueType::decimal, payload_of(v)) {}
Value::Value(Boolean v) : Value(ValueType::boolean, payload_of(v)) {}
Value::Value(Char v) : Value(ValueType::char_, payload_of(v)) {}
Value::Value(String v) : Value(ValueType::string, payload_of(v)) {}
// A null C string gives a null string value, not an empty one.
Value::Value(const char* v) : Value(v ? String(v) : String()) {}
Value::Value(Blob v) : Value(ValueType::blob, payload_of(v)) {}
Value::Value(NullableDate v) : Value(ValueType::date, payload_of(v)) {}
Value::Value(NullableTime v) : Value(ValueType::time, payload_of(v)) {}
Value::Value(NullableDateTime v) : Value(ValueType::datetime, payload_of(v)) {}
// Arrays, structures and member definitions are stored in a detail::Box rather than directly in
// the variant.
Value::Value(ValueArray v) : Value(ValueType::array, detail::Box<ValueArray>(std::move(v))) {}
Value::Value(Structure v) : Value(ValueType::structure, detail::Box<Structure>(std::move(v))) {}
// A null object pointer is stored as monostate, so it counts as null just as the other null
// payloads do.
Value::Value(Object* v) : Value(ValueType::object, v ? Payload(v) : Payload(std::monostate{})) {}
Value::Value(std::shared_ptr<const TypeDefinition> v)
    : Value(ValueType::type_definition, v ? Payload(std::move(v)) : Payload(std::monostate{})) {}
Value::Value(MemberDefinition v)
    : Value(ValueType::member_definition, detail::Box<MemberDefinition>(std::move(v))) {}

// A typed null: the type is kept, the payload is empty.
Value Value::null_of(ValueType type) { return Value(type, std::monostate{}); }

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

namespace {

[[noreturn]] void null_where(const char* wanted) {
  throw RoutineFailed(std::string("Null value where ") + wanted + " is expected");
}

[[noreturn]] void mismatch(ValueType held, const char* wanted) {
  throw RoutineFailed(std::string("Type mismatch: ") + type_name(held) + " where " + wanted +
                      " is expected");
}

// bool and char are integral in C++ but are excluded here, so booleans and chars never convert to
// numbers.
template <class V>
constexpr bool is_whole_number_v =
    std::is_integral_v<V> && !std::is_same_v<V, bool> && !std::is_same_v<V, char>;

// Whole numbers, doubles and decimals convert to whole numbers and doubles as an
// assignment does.
template <class T>
std::optional<T> numeric_as(const Value::Payload& payload, ValueType held, const char* wanted) {
  // A null payload gives a null result of the wanted type rather than an error.
  return std::visit(
      [&](const auto& v) -> std::optional<T> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, double>) {
          if constexpr (std::is_same_v<T, double>) {
            return v;
          } else {
            return truncate_to<T>(v);
          }
        } else if constexpr (std::is_same_v<V, DecimalNumber>) {
          if constexpr (std::is_same_v<T, double>) {
            return v.to_double();
          } else {
            // A decimal is narrowed to a whole number by passing whole_part_modulo_2_32 through
            // the unsigned form of T, then T.
            return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v.whole_part_modulo_2_32()));
          }
        } else if constexpr (is_whole_number_v<V>) {
          // Whole numbers wrap to T's width; e.g. a long of 70000 read as int16_t becomes 70000 -
          // 65536 = 4464.
          return static_cast<T>(v);  // modular for whole numbers since C++20
        } else {
          // Strings, booleans, chars, dates, blobs, boxes and object pointers are not numeric and
          // raise a type mismatch.
          mismatch(held, wanted);
        }
      },
      payload);
}

// No conversion at all: the payload must already hold exactly T, or be null.
template <class T>
std::optional<T> exact_as(const Value::Payload& payload, ValueType held, const char* wanted) {
  if (std::holds_alternative<std::monostate>(payload)) return std::nullopt;
  if (const T* v = std::get_if<T>(&payload)) return *v;
  mismatch(held, wanted);
}

}  // namespace

// The widths behind the script types: integer is int16_t, uint uint16_t, long int32_t and ulong
// uint32_t.
template <>
Integer Value::as<Integer>() const {
  return numeric_as<std::int16_t>(payload_, type_, "integer");
}
template <>
UInt Value::as<UInt>() const {
  return numeric_as<std::uint16_t>(payload_, type_, "uint");
}
template <>
Long Value::as<Long>() const {
  return numeric_as<std::int32_t>(payload_, type_, "long");
}
template <>
ULong Value::as<ULong>() const {
  return numeric_as<std::uint32_t>(payload_, type_, "ulong");
}
template <>
Double Value::as<Double>() const {
  return numeric_as<double>(payload_, type_, "double");
}
template <>
Decimal Value::as<Decimal>() const {
  // A double payload is not accepted as decimal and raises a mismatch; whole numbers widen through
  // int64 exactly.
  return std::visit(
      [&](const auto& v) -> Decimal {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, DecimalNumber>) {
          return v;
        } else if constexpr (is_whole_number_v<V>) {
          return DecimalNumber(static_cast<std::int64_t>(v));
        } else {
          mismatch(type_, "decimal");
        }
      },
      payload_);
}
template <>
Boolean Value::as<Boolean>() const {
  return exact_as<bool>(payload_, type_, "boolean");
}
template <>
Char Value::as<Char>() const {
  return exact_as<char>(payload_, type_, "char");
}
template <>
String Value::as<String>() const {
  return exact_as<std::string>(payload_, type_, "string");
}
template <>
Blob Value::as<Blob>() const {
  return exact_as<std::vector<std::uint8_t>>(payload_, type_, "blob");
}
template <>
NullableDate Value::as<NullableDate>() const {
  return exact_as<Date>(payload_, type_, "date");
}
template <>
NullableTime Value::as<NullableTime>() const {
  return exact_as<Time>(payload_, type_, "time");
}
template <>
NullableDateTime Value::as<NullableDateTime>() const {
  return exact_as<DateTime>(payload_, type_, "datetime");
}
template <>
std::shared_ptr<const TypeDefinition> Value::as<std::shared_ptr<const TypeDefinition>>() const {
  // A null type definition comes back as nullptr rather than as an empty optional.
  return exact_as<std::shared_ptr<const TypeDefinition>>(payload_, type_, "typedefinition")
      .value_or(nullptr);
}
template <>
MemberDefinition Value::as<MemberDefinition>() const {
  // A null member definition yields a default-constructed MemberDefinition, not an error.
  if (is_null()) return MemberDefinition{};
  if (auto* box = std::get_if<detail::Box<MemberDefinition>>(&payload_)) return **box;
  mismatch(type_, "memberdefinition");
}

const ValueArray& Value::array() const {
  // A boxed array is returned first; otherwise a null value fails as null and any other type as a
  // mismatch, so a null array never reads as empty.
  if (auto* box = std::get_if<detail::Box<ValueArray>>(&payload_)) return **box;
  if (is_null()) null_where("array");
  mismatch(type_, "array");
}
ValueArray& Value::array() {
  if (auto* box = std::get_if<detail::Box<ValueArray>>(&payload_)) return **box;
  if (is_null()) null_where("array");
  mismatch(type_, "array");
}
const Structure& Value::structure() const {
  if (auto* box = std::get_if<detail::Box<Structure>>(&payload_)) return **box;
  if (is_null()) null_where("structure");
  mismatch(type_, "structure");
}
Structure& Value::structure() {
  if (auto* box = std::get_if<detail::Box<Structure>>(&payload_)) return **box;
  if (is_null()) null_where("structure");
  mismatch(type_, "structure");
}
Object* Value::object() const {
  // A null object value returns nullptr; only a non-object payload throws.
  if (is_null()) return nullptr;
  if (auto* object = std::get_if<Object*>(&payload_)) return *object;
  mismatch(type_, "object");
}

bool operator==(const Value& a, const Value& b) {
  // Both the declared type and the stored alternative must match, so an integer 5 and a long 5 are
  // unequal, while two nulls of the same type are equal.
  if (a.type_ != b.type_ || a.payload_.index() != b.payload_.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        // std::get cannot throw here because the indices were checked equal above.
        const X& y = std::get<X>(b.payload_);
        if constexpr (std::is_same_v<X, detail::Box<ValueArray>> ||
                      std::is_same_v<X, detail::Box<Structure>> ||
                      std::is_same_v<X, detail::Box<MemberDefinition>>) {
          // Boxed contents are compared by value, not by the identity of the box.
          return *x == *y;
        } else if constexpr (std::is_same_v<X, std::monostate>) {
          return true;
        } else {
          return x == y;
        }
      },
      a.payload_);
}

}  // namespace runvex
