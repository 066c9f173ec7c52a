// runvex/structure.h: records (the script's structures) and their type definitions.
//
// A structure value holds one Value per data member, in declaration order, and
// shares its type's definition. Definitions describe members by name, type and
// array dimensions, which is what code that walks a record's layout needs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runvex/value.h"

namespace runvex {

struct TypeDefinition;

struct DimensionDefinition {
  std::int32_t lower = 1;
  std::int32_t upper = 0;
  friend bool operator==(const DimensionDefinition&, const DimensionDefinition&) = default;
};

struct MemberDefinition {
  std::string name;
  std::shared_ptr<const TypeDefinition> type;
  // Empty for a member that is not an array.
  std::vector<DimensionDefinition> dimensions;
  // Types compare by identity: definitions are shared.
  friend bool operator==(const MemberDefinition&, const MemberDefinition&) = default;
};

struct TypeDefinition {
  // "structure" for a record type; a scalar type's name ("long", "string", ...) otherwise.
  std::string type_name;
  // The record's own class name ("s_filetime"); the type name again for scalars.
  std::string class_name;
  std::vector<MemberDefinition> members;
  // The value type of a scalar; Structure for records.
  ValueType value_type = ValueType::structure;
};

// The definition of a scalar type, shared by every member of that type.
std::shared_ptr<const TypeDefinition> scalar_type(ValueType type);

class Structure {
 public:
  // A record whose members hold their types' initial values (nested records and
  // arrays included).
  explicit Structure(std::shared_ptr<const TypeDefinition> definition);
  Structure(const Structure&) = default;
  Structure& operator=(const Structure&) = default;
  // A record moved from reads as a record of a type without members, so every
  // operation on it stays valid.
  Structure(Structure&& other) noexcept;
  Structure& operator=(Structure&& other) noexcept;
  ~Structure() = default;

  const TypeDefinition& definition() const { return *definition_; }
  const std::shared_ptr<const TypeDefinition>& definition_ptr() const { return definition_; }
  const std::vector<Value>& members() const { return members_; }

  // The member of that name; a name the record lacks ends the routine with failure.
  Value& member(std::string_view name);
  const Value& member(std::string_view name) const;

  friend bool operator==(const Structure& a, const Structure& b);

 private:
  std::shared_ptr<const TypeDefinition> definition_;
  std::vector<Value> members_;
};

namespace detail {
// The type of a record that has been moved from: a record without members.
const std::shared_ptr<const TypeDefinition>& memberless_record_type();
}  // namespace detail

// A structure that may be null, as a routine's parameter that accepts a null record.
using NullableStructure = std::optional<Structure>;

}  // namespace runvex
