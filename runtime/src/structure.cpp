// Records: members at their initial values, looked up by name.
#include "runvex/structure.h"

#include <map>
#include <mutex>
#include <utility>

namespace runvex {

// Each value type gets one definition, built on first request under the lock and shared by every
// later call, with type_name used for both of its names and no members.
std::shared_ptr<const TypeDefinition> scalar_type(ValueType type) {
  static std::mutex guard;
  static std::map<ValueType, std::shared_ptr<const TypeDefinition>> cache;
  std::lock_guard lock(guard);
  auto& slot = cache[type];
  if (!slot) {
    slot = std::make_shared<const TypeDefinition>(
        TypeDefinition{type_name(type), type_name(type), {}, type});
  }
  return slot;
}

namespace {

// Numbers start at zero, booleans at false, a char at NUL and a string empty; every other type,
// including any not listed here, starts as a null of that type.
Value initial_scalar(ValueType type) {
  switch (type) {
    case ValueType::integer:
      return Value(Integer(0));
    case ValueType::uint:
      return Value(UInt(0));
    case ValueType::long_:
      return Value(Long(0));
    case ValueType::ulong:
      return Value(ULong(0));
    case ValueType::double_:
      return Value(Double(0.0));
    case ValueType::decimal:
      return Value(Decimal(DecimalNumber()));
    case ValueType::boolean:
      return Value(Boolean(false));
    case ValueType::char_:
      return Value(Char('\0'));
    case ValueType::string:
      return Value(String(""));
    default:
      return Value::null_of(type);
  }
}

// A structure member starts as a fresh record of its own type, built member by member the same
// way; any other member starts as its type's initial scalar.
Value initial_member(const MemberDefinition& member) {
  const TypeDefinition& type = *member.type;
  Value one = type.value_type == ValueType::structure ? Value(Structure(member.type))
                                                      : initial_scalar(type.value_type);
  if (member.dimensions.empty()) return one;
  // The element count is the product of the extents: dimensions 1..3 and 0..1 give 3 × 2 = 6
  // copies of `one`, and any dimension whose upper bound is below its lower bound makes it 0.
  std::int64_t count = 1;
  for (const DimensionDefinition& d : member.dimensions) {
    count *= d.upper >= d.lower ? d.upper - d.lower + 1 : 0;
  }
  return Value(ValueArray::bounded(std::vector<Value>(static_cast<std::size_t>(count), one)));
}

}  // namespace

// A moved-from record takes this type, so `definition_` is never null and a lookup on it throws
// rather than dereferencing nothing.
const std::shared_ptr<const TypeDefinition>& detail::memberless_record_type() {
  static const std::shared_ptr<const TypeDefinition> type = std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure", "", {}, ValueType::structure});
  return type;
}

Structure::Structure(std::shared_ptr<const TypeDefinition> definition)
    : definition_(std::move(definition)) {
  members_.reserve(definition_->members.size());
  for (const MemberDefinition& member : definition_->members) {
    members_.push_back(initial_member(member));
  }
}

// The source is left with the memberless type and no values, so its members and definition still
// line up.
Structure::Structure(Structure&& other) noexcept
    : definition_(std::exchange(other.definition_, detail::memberless_record_type())),
      members_(std::exchange(other.members_, {})) {}

Structure& Structure::operator=(Structure&& other) noexcept {
  if (this != &other) {
    definition_ = std::exchange(other.definition_, detail::memberless_record_type());
    members_ = std::exchange(other.members_, {});
  }
  return *this;
}

// `members_` is in the same order as the definition's members, so a name's index selects its
// value; the first member of that name wins, and an unknown name throws.
Value& Structure::member(std::string_view name) {
  const auto& defs = definition_->members;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (defs[i].name == name) return members_[i];
  }
  throw RoutineFailed("No member " + std::string(name) + " in " + definition_->class_name);
}

// Shares the non-const lookup, which changes nothing.
const Value& Structure::member(std::string_view name) const {
  return const_cast<Structure*>(this)->member(name);
}

// Records are equal only if they share the same definition object, not merely equal definitions,
// and all their values match.
bool operator==(const Structure& a, const Structure& b) {
  return a.definition_ == b.definition_ && a.members_ == b.members_;
}

}  // namespace runvex
