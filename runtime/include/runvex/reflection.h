// runvex/reflection.h: the script's look at the type of a value and at the members of
// a record type, for code that works out how a record is laid out.
//
// Definitions are shared: whatever these operations hand out stays valid for as long
// as the caller holds it, whatever becomes of the record it came from. A null
// definition is a null object reference (20502); when the runtime handles that error,
// the operation gives null or an empty array and the routine goes on. Type and member
// definitions box in a Value (an array of member definitions as `boxed_array`), so a
// program can hold them and pass them to a routine it calls by name.
#pragma once

#include <memory>

#include "runvex/array.h"
#include "runvex/structure.h"
#include "runvex/types.h"
#include "runvex/value.h"

namespace runvex {

using TypeDefinitionRef = std::shared_ptr<const TypeDefinition>;

// The name of the type of the value held: "integer", "uint", "long", "ulong",
// "double", "decimal", "boolean", "char", "string", "blob", "date", "time",
// "datetime", "array", "structure" for every record, "typedefinition" and
// "memberdefinition", and an object's own class name for an object. A typed
// null still names its type. "" when there is nothing to name: no value at all, or a
// null object reference.
String class_name_of(const Value& value);

// The definition of the record's type.
TypeDefinitionRef class_definition_of(const Structure& record);

// The members of a type, 1-based. Entry 1 is not a data member: it stands for the
// type itself (named by its class name, of the type itself, without dimensions), so
// code that walks the data members starts at entry 2. The data members follow in
// declaration order; a scalar type has entry 1 only.
Array<MemberDefinition> member_list(const TypeDefinitionRef& type);

// The definition of the member's type; for a member that is itself a record, the
// nested record type's definition.
TypeDefinitionRef member_type(const MemberDefinition& member);

// "structure" for every record type; a scalar type's name ("long", "string", ...).
String type_name_of(const TypeDefinitionRef& type);

// One entry per declared array dimension of the member, empty for a member that is
// not an array.
Array<DimensionDefinition> member_dimensions(const MemberDefinition& member);

// The dimension's declared upper bound.
Long dimension_upper_bound(const DimensionDefinition& dimension);

}  // namespace runvex
