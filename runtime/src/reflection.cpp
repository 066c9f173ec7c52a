// Type names of values and the member lists of record types.
#include "runvex/reflection.h"

#include <string>
#include <utility>
#include <vector>

#include "runvex/errors.h"
#include "runvex/object.h"

namespace runvex {

// An empty value has the empty string as its name, a live object has its own class name, and every
// other value has the name of its value type.
String class_name_of(const Value& value) {
  switch (value.type()) {
    case ValueType::empty:
      return std::string();
    case ValueType::object: {
      // A destroyed object is named as a null reference is: not read through.
      Object* object = value.object();
      return is_live(object) ? std::string(object->class_name()) : std::string();
    }
    default:
      return std::string(type_name(value.type()));
  }
}

TypeDefinitionRef class_definition_of(const Structure& record) { return record.definition_ptr(); }

Array<MemberDefinition> member_list(const TypeDefinitionRef& type) {
  if (!ensure_object(type.get())) return Array<MemberDefinition>::bounded(0);
  std::vector<MemberDefinition> entries;
  // One more than the members, for the leading entry below.
  entries.reserve(type->members.size() + 1);
  // The first entry stands for the type itself, with no dimensions, so a type with 3 members gives
  // 4 entries and the members start at index 1.
  entries.push_back(MemberDefinition{type->class_name, type, {}});
  entries.insert(entries.end(), type->members.begin(), type->members.end());
  return Array<MemberDefinition>::bounded(std::move(entries));
}

TypeDefinitionRef member_type(const MemberDefinition& member) { return member.type; }

String type_name_of(const TypeDefinitionRef& type) {
  // A type reference that fails ensure_object has no name, and gives nullopt.
  if (!ensure_object(type.get())) return std::nullopt;
  return type->type_name;
}

Array<DimensionDefinition> member_dimensions(const MemberDefinition& member) {
  return Array<DimensionDefinition>::bounded(member.dimensions);
}

Long dimension_upper_bound(const DimensionDefinition& dimension) { return dimension.upper; }

}  // namespace runvex
