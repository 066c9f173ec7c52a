// Type names of values and the member lists of record types.
#include "runvex/reflection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "runvex/object.h"

namespace runvex {
namespace {

// A minimal Object whose only override is class_name. The case table expects class_name_of to
// return exactly this string for it, so an object value is named by the object itself rather than
// by a generic object kind.
class nvo_probe : public Object {
 public:
  std::string_view class_name() const override { return "nvo_probe"; }
};

// Builds a shared, immutable structure definition from a class name and members. Tests compare
// these by pointer, as in ASSERT_EQ(definition, outer), so the same definition must come back, not
// a copy.
TypeDefinitionRef record_type(std::string class_name, std::vector<MemberDefinition> members) {
  return std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure", std::move(class_name), std::move(members), ValueType::structure});
}

// An empty dimensions list makes a scalar member. The second field of DimensionDefinition is what
// dimension_upper_bound reports: the grid member declared {2, 7} gives 7.
MemberDefinition member(std::string name, TypeDefinitionRef type,
                        std::vector<DimensionDefinition> dimensions = {}) {
  return MemberDefinition{std::move(name), std::move(type), std::move(dimensions)};
}

// Typed nulls keep their type's name. Only a Value with no type, or a null Object pointer, gives
// the empty string. Definitions wrapped in a Value are named "typedefinition" and
// "memberdefinition", not after the structure they describe.
TEST(ReflectionTest, ClassNameOfNamesTheTypeHeld) {
  nvo_probe probe;
  TypeDefinitionRef point = record_type("s_point", {member("x", scalar_type(ValueType::long_))});
  struct Case {
    Value value;
    const char* expected;
  };
  const Case cases[] = {
      {Value(Integer(1)), "integer"},
      {Value(UInt(1)), "uint"},
      {Value(Long(1)), "long"},
      {Value(ULong(1)), "ulong"},
      {Value(Double(1.5)), "double"},
      {Value(Decimal(DecimalNumber(7))), "decimal"},
      {Value(Boolean(true)), "boolean"},
      {Value(Char('a')), "char"},
      {Value("text"), "string"},
      {Value(Blob(std::vector<std::uint8_t>{1})), "blob"},
      {Value(NullableDate(Date{2009, 11, 26})), "date"},
      {Value(NullableTime(Time{})), "time"},
      {Value(NullableDateTime(DateTime{})), "datetime"},
      {Value(ValueArray()), "array"},
      {Value(Structure(point)), "structure"},
      {Value(static_cast<Object*>(&probe)), "nvo_probe"},
      {Value(point), "typedefinition"},
      {Value(point->members.front()), "memberdefinition"},
      // A typed null still has its type; nothing to name gives "".
      {Value(Long()), "long"},
      {Value(String()), "string"},
      {Value(), ""},
      {Value(static_cast<Object*>(nullptr)), ""},
  };
  // Streaming the expected name marks which row failed, since every case shares this one
  // assertion.
  for (const Case& c : cases) {
    EXPECT_EQ(class_name_of(c.value), String(c.expected)) << c.expected;
  }
}

// The Value keeps only a raw pointer, not ownership. After reset the object is destroyed, and
// class_name_of is expected to give "" for it.
TEST(ReflectionTest, ClassNameOfADestroyedObjectIsEmpty) {
  auto owner = std::make_unique<nvo_probe>();
  const Value gone(static_cast<Object*>(owner.get()));
  owner.reset();
  EXPECT_EQ(class_name_of(gone), String(""));
}

// member_list is 1-based, and entry 1 describes the type itself: its name is the class name, its
// type is the definition, and it has no dimensions. The three declared members therefore sit at 2
// to 4, and the upper bound is 3 + 1 = 4.
TEST(ReflectionTest, MemberListLeadsWithAnEntryForTheTypeItself) {
  TypeDefinitionRef inner = record_type("s_inner", {member("c", scalar_type(ValueType::char_))});
  TypeDefinitionRef outer =
      record_type("s_outer", {member("id", scalar_type(ValueType::long_)),
                              member("items", inner, {DimensionDefinition{1, 3}}),
                              member("grid", scalar_type(ValueType::char_),
                                     {DimensionDefinition{1, 4}, DimensionDefinition{2, 7}})});
  Structure record(outer);

  TypeDefinitionRef definition = class_definition_of(record);
  ASSERT_EQ(definition, outer);
  Array<MemberDefinition> members = member_list(definition);
  ASSERT_EQ(members.upper_bound(), 4);
  EXPECT_TRUE(members.is_bounded());

  EXPECT_EQ(members.get(1).name, "s_outer");
  EXPECT_EQ(member_type(members.get(1)), outer);
  EXPECT_EQ(member_dimensions(members.get(1)).upper_bound(), 0);

  EXPECT_EQ(members.get(2).name, "id");
  EXPECT_EQ(type_name_of(member_type(members.get(2))), "long");
  EXPECT_EQ(member_dimensions(members.get(2)).upper_bound(), 0);

  EXPECT_EQ(type_name_of(member_type(members.get(3))), "structure");
  // A nested record's list also leads with its own entry, so its single member "c" is at index 2.
  Array<MemberDefinition> nested = member_list(member_type(members.get(3)));
  ASSERT_EQ(nested.upper_bound(), 2);
  EXPECT_EQ(nested.get(2).name, "c");
  // "items" was declared with one dimension {1, 3}, so that dimension's upper bound reads back as
  // 3.
  EXPECT_EQ(dimension_upper_bound(member_dimensions(members.get(3)).get(1)), 3);

  Array<DimensionDefinition> grid = member_dimensions(members.get(4));
  ASSERT_EQ(grid.upper_bound(), 2);
  EXPECT_EQ(dimension_upper_bound(grid.get(1)), 4);
  EXPECT_EQ(dimension_upper_bound(grid.get(2)), 7);
}

// A scalar type and a record with no members both give a list of exactly one entry, the leading
// one.
TEST(ReflectionTest, ScalarTypesAndEmptyRecordsHaveOnlyTheLeadingEntry) {
  EXPECT_EQ(member_list(scalar_type(ValueType::string)).upper_bound(), 1);
  EXPECT_EQ(type_name_of(scalar_type(ValueType::string)), "string");
  Array<MemberDefinition> empty = member_list(record_type("s_empty", {}));
  ASSERT_EQ(empty.upper_bound(), 1);
  EXPECT_EQ(empty.get(1).name, "s_empty");
}

// The definition is held through a shared reference, so the member list stays readable after the
// record that supplied it is destroyed.
TEST(ReflectionTest, DefinitionsOutliveTheRecordTheyCameFrom) {
  TypeDefinitionRef definition;
  {
    Structure record(record_type("s_gone", {member("x", scalar_type(ValueType::uint))}));
    definition = class_definition_of(record);
  }
  Array<MemberDefinition> members = member_list(definition);
  ASSERT_EQ(members.upper_bound(), 2);
  EXPECT_EQ(type_name_of(member_type(members.get(2))), "uint");
}

// With no handler, a null definition raises RoutineFailed. With a ScopedErrorHandler returning
// true, each call reports null_object_reference once and returns an empty array or a null String
// instead.
TEST(ReflectionTest, NullDefinitionIsANullObjectReference) {
  EXPECT_THROW(member_list(nullptr), RoutineFailed);
  EXPECT_THROW(type_name_of(nullptr), RoutineFailed);

  int raised = 0;
  ScopedErrorHandler handled([&](RuntimeError code) {
    EXPECT_EQ(code, RuntimeError::null_object_reference);
    ++raised;
    return true;
  });
  EXPECT_EQ(member_list(nullptr).upper_bound(), 0);
  EXPECT_EQ(type_name_of(nullptr), String());
  EXPECT_EQ(raised, 2);
}

}  // namespace
}  // namespace runvex
