// nvo_sizeof: sizes of scalars, lists of values and records, the one "SizeOf error"
// box for an unsupported member, and the class through the dynamic boundary, member
// lists included.
#include "nvo_sizeof/nvo_sizeof.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runvex/reflection.h"
#include "runvex/runtime.h"
#include "runvex/scripted_ui.h"

namespace morvane {
namespace {

using runvex::DimensionDefinition;
using runvex::Long;
using runvex::MemberDefinition;
using runvex::Structure;
using runvex::TypeDefinition;
using runvex::TypeDefinitionRef;
using runvex::Value;
using runvex::ValueArray;
using runvex::ValueType;

// Builds a shared structure definition, typed ValueType::structure, whose members are the given
// definitions.
TypeDefinitionRef record(std::string class_name, std::vector<MemberDefinition> members) {
  return std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure", std::move(class_name), std::move(members), ValueType::structure});
}

// Each upper bound becomes a dimension with lower bound 1, so {3, 5} declares [1..3, 1..5]. Every
// member gets the name "m".
MemberDefinition member(TypeDefinitionRef type, std::vector<std::int32_t> upper_bounds = {}) {
  std::vector<DimensionDefinition> dimensions;
  for (std::int32_t upper : upper_bounds) dimensions.push_back(DimensionDefinition{1, upper});
  return MemberDefinition{"m", std::move(type), std::move(dimensions)};
}

MemberDefinition member(ValueType type, std::vector<std::int32_t> upper_bounds = {}) {
  return member(runvex::scalar_type(type), std::move(upper_bounds));
}

// A scalar type the runtime reports under one of the other names callers may meet.
MemberDefinition member_named(const char* type_name, std::int32_t upper_bound = 0) {
  // The type carries ValueType::empty, so only its name tells it apart.
  auto type = std::make_shared<const TypeDefinition>(
      TypeDefinition{type_name, type_name, {}, ValueType::empty});
  // An upper_bound of 0 means no dimension, that is, a plain scalar.
  return member(type,
                upper_bound ? std::vector<std::int32_t>{upper_bound} : std::vector<std::int32_t>{});
}

class NvoSizeofTest : public ::testing::Test {
 protected:
  // Sizes a record by wrapping its definition in a Structure.
  Long size_of(const TypeDefinitionRef& type) { return sizeof_->of_sizeof_struct(Structure(type)); }
  // Counts the message boxes the scripted UI has shown so far.
  std::size_t boxes() const { return ui_.message_boxes().size(); }

  // Members are built in declaration order, so ui_ exists before installed_ installs it and before
  // the nvo_sizeof is created.
  runvex::ScriptedUi ui_;
  runvex::ScopedUi installed_{ui_};
  runvex::Ref<nvo_sizeof> sizeof_ = runvex::create<nvo_sizeof>();
};

TEST_F(NvoSizeofTest, ScalarSizesIgnoreTheValue) {
  nvo_sizeof& s = *sizeof_;
  // A string counts 4 even at 1000 characters, and nulls size by their type, so the value itself
  // never matters.
  EXPECT_EQ(s.of_sizeof(Long(7)), 4);
  EXPECT_EQ(s.of_sizeof(runvex::ULong(7)), 4);
  EXPECT_EQ(s.of_sizeof(runvex::Integer(7)), 2);
  EXPECT_EQ(s.of_sizeof(runvex::UInt(7)), 2);
  EXPECT_EQ(s.of_sizeof(runvex::Char('x')), 1);
  EXPECT_EQ(s.of_sizeof(runvex::String(std::string(1000, 'x'))), 4);
  EXPECT_EQ(s.of_sizeof(runvex::Boolean(true)), 1);
  EXPECT_EQ(s.of_sizeof(Long()), 4);
  EXPECT_EQ(s.of_sizeof(runvex::String()), 4);
  EXPECT_EQ(s.of_sizeof(runvex::Boolean()), 1);
}

TEST_F(NvoSizeofTest, ListOfValuesCountsSupportedTypesOnly) {
  TypeDefinitionRef point = record("s_point", {member(ValueType::long_)});
  // This second instance serves only as an object value in the list.
  runvex::Ref<nvo_sizeof> object = runvex::create<nvo_sizeof>();
  struct Case {
    const char* what;
    std::vector<Value> values;
    std::int32_t expected;
  };
  // "one of each" gives 4 + 2 + 1 + 4 + 1 = 12, with boolean counting 1 here. Values without a
  // fixed size add 0 instead of failing, so "mixed" keeps only the long's 4.
  const Case cases[] = {
      {"empty", {}, 0},
      {"one of each",
       {Value(Long(1)), Value(runvex::Integer(1)), Value(runvex::Char('a')), Value("abc"),
        Value(runvex::Boolean(true))},
       12},
      {"unsigned", {Value(runvex::ULong(1)), Value(runvex::UInt(1))}, 6},
      {"nulls count by their type", {Value(Long()), Value(runvex::String())}, 8},
      {"no fixed size",
       {Value(runvex::Double(1.5)), Value(runvex::Decimal(runvex::DecimalNumber(3))),
        Value(runvex::Decimal()), Value(runvex::NullableDate(runvex::Date{})),
        Value(runvex::NullableDateTime(runvex::DateTime{})),
        Value(runvex::Blob(std::vector<std::uint8_t>(64))), Value(Structure(point)),
        Value(static_cast<runvex::Object*>(object.get())), Value(ValueArray()), Value()},
       0},
      {"mixed", {Value(runvex::Double(1.0)), Value(Long(1)), Value(Structure(point))}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeof_->of_sizeof_values(ValueArray(c.values)), c.expected) << c.what;
  }
  // No list shows a box, unlike records with an unsupported member.
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(NvoSizeofTest, RecordSizesArePlainSums) {
  struct Case {
    const char* what;
    std::vector<MemberDefinition> members;
    std::int32_t expected;
  };
  // Members sum without padding: char then long is 1 + 4 = 5, and every supported type is 4 + 4 +
  // 2 + 2 + 1 + 4 = 17. A two-dimensional integer counts only its first upper bound, 3 * 2 = 6.
  // The other names give 4 + 2 + 2 + 2 * 2 + 3 = 15.
  const Case cases[] = {
      {"no data members", {}, 0},
      {"char then long: no alignment", {member(ValueType::char_), member(ValueType::long_)}, 5},
      {"every supported type",
       {member(ValueType::long_), member(ValueType::ulong), member(ValueType::integer),
        member(ValueType::uint), member(ValueType::char_), member(ValueType::string)},
       17},
      {"char array of 20", {member(ValueType::char_, {20})}, 20},
      {"two dimensions count the first upper bound", {member(ValueType::integer, {3, 5})}, 6},
      {"string array", {member(ValueType::string, {8})}, 32},
      {"the runtime's other names",
       {member_named("unsignedlong"), member_named("int"), member_named("unsignedint"),
        member_named("unsignedinteger", 2), member_named("character", 3)},
       15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(size_of(record("s_case", c.members)), c.expected) << c.what;
  }
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(NvoSizeofTest, NestedRecordsCountTimesTheirElements) {
  // inner is 1 + 4 = 5, middle is inner[3] plus an integer, 3 * 5 + 2 = 17, and outer is middle[2]
  // plus inner, 2 * 17 + 5 = 39.
  TypeDefinitionRef inner = record("s_inner", {member(ValueType::char_), member(ValueType::long_)});
  TypeDefinitionRef middle = record("s_middle", {member(inner, {3}), member(ValueType::integer)});
  TypeDefinitionRef outer = record("s_outer", {member(middle, {2}), member(inner)});
  EXPECT_EQ(size_of(middle), 3 * 5 + 2);
  EXPECT_EQ(size_of(outer), 2 * 17 + 5);
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(NvoSizeofTest, UnsupportedMemberShowsOneBoxAndGivesMinusOne) {
  // The blob sits two records down inside arrays, yet only one box results.
  TypeDefinitionRef bad_inner =
      record("s_bad", {member(ValueType::long_), member(ValueType::blob)});
  struct Case {
    const char* what;
    TypeDefinitionRef type;
  };
  // Boolean sizes as a value but not as a record member. With date then object only one box
  // appears, so sizing stops at the first unsupported member.
  const Case cases[] = {
      {"boolean member", record("s_flag", {member(ValueType::char_), member(ValueType::boolean)})},
      {"only member unsupported", record("s_real", {member(ValueType::double_)})},
      {"decimal member", record("s_money", {member(ValueType::long_), member(ValueType::decimal)})},
      {"the rest is not examined",
       record("s_two", {member(ValueType::date), member(ValueType::object)})},
      {"nested two levels down",
       record("s_outer",
              {member(ValueType::long_), member(record("s_mid", {member(bad_inner, {4})}), {2}),
               member(ValueType::boolean)})},
  };
  for (const Case& c : cases) {
    std::size_t before = boxes();
    EXPECT_EQ(size_of(c.type), -1) << c.what;
    ASSERT_EQ(boxes(), before + 1) << c.what;
    const runvex::ScriptedUi::MessageBoxShown& box = ui_.message_boxes().back();
    EXPECT_EQ(box.title, "SizeOf error");
    EXPECT_EQ(box.text, "Type is not supported, possibly variable sized or object type!");
    EXPECT_EQ(box.icon, runvex::MessageIcon{1});
    EXPECT_EQ(box.buttons, runvex::MessageButtons{0});
  }
}

TEST_F(NvoSizeofTest, MemberListsSkipTheirFirstEntry) {
  TypeDefinitionRef pair = record("s_pair", {member(ValueType::long_), member(ValueType::char_)});
  // The pair's members sum to 4 + 1 = 5, so the skipped first entry is one that member_list places
  // ahead of them.
  EXPECT_EQ(sizeof_->of_sizeof_vars(runvex::member_list(pair)), 5);
  // A hand-made list: whatever stands first is not counted, even a supported type.
  runvex::Array<MemberDefinition> list(
      {member(ValueType::long_), member(ValueType::string), member(ValueType::uint, {3})});
  // The long is skipped, leaving string 4 plus uint[3] at 3 * 2 = 6, for 10.
  EXPECT_EQ(sizeof_->of_sizeof_vars(list), 10);
  // An unassigned (null) list arrives empty.
  EXPECT_EQ(sizeof_->of_sizeof_vars({}), 0);
  EXPECT_EQ(boxes(), 0u);
}

// A program that loads the library reaches every overload by the type it passes.
TEST_F(NvoSizeofTest, ThroughTheDynamicBoundary) {
  runvex::Runtime runtime;
  std::string error;
  // On failure load_library writes its reason into error, which the assertion prints.
  ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  // The object is made by class name through the runtime, as a loading program would.
  runvex::Object* object = runtime.create("nvo_sizeof");
  ASSERT_NE(object, nullptr);

  // Each call passes one argument and reads the result as a Long. The overload reached depends on
  // the argument's type.
  auto call = [&](const char* function, Value argument) {
    std::vector<Value> arguments{std::move(argument)};
    runvex::CallResult result = runtime.call(object, function, arguments);
    EXPECT_TRUE(result) << result.failure;
    return result.value.as<Long>();
  };
  EXPECT_EQ(call("of_sizeof", Value(Long(1))), 4);
  EXPECT_EQ(call("of_sizeof", Value(runvex::ULong(1))), 4);
  EXPECT_EQ(call("of_sizeof", Value(runvex::Integer(1))), 2);
  EXPECT_EQ(call("of_sizeof", Value(runvex::UInt(1))), 2);
  EXPECT_EQ(call("of_sizeof", Value(runvex::Char('a'))), 1);
  // The upper-case name still reaches of_sizeof, so the name lookup ignores case.
  EXPECT_EQ(call("OF_SIZEOF", Value(runvex::String())), 4);
  EXPECT_EQ(call("of_sizeof", Value(runvex::Boolean(false))), 1);
  // Long 4 plus string 4; double and decimal add 0.
  EXPECT_EQ(call("of_sizeof_values",
                 Value(ValueArray({Value(Long(1)), Value("x"), Value(runvex::Double(2.0)),
                                   Value(runvex::Decimal(runvex::DecimalNumber(2)))}))),
            8);
  // char[20] and a long give 20 + 4 = 24.
  EXPECT_EQ(call("of_sizeof_struct", Value(Structure(record("s_x", {member(ValueType::char_, {20}),
                                                                    member(ValueType::long_)})))),
            24);
  // The boolean member gives -1 and the single box counted below.
  EXPECT_EQ(
      call("of_sizeof_struct", Value(Structure(record("s_flag", {member(ValueType::boolean)})))),
      -1);
  EXPECT_EQ(boxes(), 1u);
  EXPECT_TRUE(runtime.destroy(object));
}

// A null record has no definition to size: a null object reference, which gives 0
// when it is handled.
TEST_F(NvoSizeofTest, NullRecordByName) {
  runvex::Runtime runtime;
  std::string error;
  ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  runvex::Object* object = runtime.create("nvo_sizeof");
  ASSERT_NE(object, nullptr);
  // The same null call runs twice: once with the error unanswered, once answered as handled.
  for (bool handled : {false, true}) {
    SCOPED_TRACE(handled ? "handled" : "not handled");
    runvex::ScopedErrorHandler handler([handled](runvex::RuntimeError) { return handled; });
    // A null structure has no definition, so the call meets runtime error 20502, a null object
    // reference.
    std::vector<Value> arguments{Value::null_of(ValueType::structure)};
    runvex::CallResult result = runtime.call(object, "of_sizeof_struct", arguments);
    // Unhandled, the call fails with the error's code and text. Handled, it succeeds and returns
    // 0.
    EXPECT_EQ(result.ok, handled);
    EXPECT_EQ(result.error, handled ? 0 : 20502);
    EXPECT_EQ(result.failure, handled ? "" : "Null object reference");
    if (handled) {
      EXPECT_EQ(result.value, Value(Long(0)));
    }
  }
  EXPECT_EQ(boxes(), 0u);
}

// A program gets a record's definitions from the runtime's reflection, holds them
// boxed, and hands a member list to of_sizeof_vars by name.
TEST_F(NvoSizeofTest, MemberListsTravelByName) {
  runvex::Runtime runtime;
  std::string error;
  ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  runvex::Object* object = runtime.create("nvo_sizeof");
  ASSERT_NE(object, nullptr);

  TypeDefinitionRef inner = record("s_inner", {member(ValueType::char_), member(ValueType::long_)});
  TypeDefinitionRef money = record("s_money", {member(ValueType::decimal)});
  TypeDefinitionRef outer =
      record("s_outer", {member(inner, {3}), member(ValueType::integer), member(money)});
  // The definition is boxed into a Value and unboxed again, as a program holding it would do.
  const Value held_definition(runvex::class_definition_of(Structure(outer)));
  const runvex::Array<MemberDefinition> members =
      runvex::member_list(held_definition.as<TypeDefinitionRef>());
  // The program walks to the nested record as the library would.
  const MemberDefinition& items = members.get(2);
  // Index 2 is the member declared inner[3], as its structure type and upper bound 3 confirm.
  ASSERT_EQ(runvex::type_name_of(runvex::member_type(items)), "structure");
  ASSERT_EQ(runvex::dimension_upper_bound(runvex::member_dimensions(items).get(1)), 3);
  const Value held_items(items);
  const runvex::Array<MemberDefinition> items_members =
      runvex::member_list(runvex::member_type(held_items.as<MemberDefinition>()));

  // of_sizeof_vars without the outer record's decimal member, which it cannot size.
  runvex::Array<MemberDefinition> sizable = members;
  sizable.items().pop_back();

  auto boxed = [](const runvex::Array<MemberDefinition>& list) {
    return Value(runvex::boxed_array(list));
  };
  struct Case {
    const char* what;
    Value list;
    std::int32_t expected;
    std::size_t boxes;
  };
  // sizable sums inner[3] and the integer to 17, and inner's own list gives 5. Null and empty
  // arrays give 0. The full list reaches the decimal and shows one box.
  const Case cases[] = {
      {"nested record three times, then an integer", boxed(sizable), 3 * 5 + 2, 0},
      {"the nested record's own list", boxed(items_members), 5, 0},
      {"a null array", Value::null_of(ValueType::array), 0, 0},
      {"an empty array", Value(ValueArray()), 0, 0},
      {"a decimal member", boxed(members), -1, 1},
  };
  for (const Case& c : cases) {
    const std::size_t before = boxes();
    std::vector<Value> arguments{c.list};
    runvex::CallResult result = runtime.call(object, "of_sizeof_vars", arguments);
    ASSERT_TRUE(result) << c.what << ": " << result.failure;
    EXPECT_EQ(result.value, Value(Long(c.expected))) << c.what;
    EXPECT_EQ(boxes(), before + c.boxes) << c.what;
  }

  // A null definition to size (20502, not handled here) and a list of something else
  // fail the call and show nothing.
  struct Failure {
    Value list;
    const char* failure;
  };
  // A null element among member definitions fails as a null object reference. An array of longs
  // fails as a type mismatch. Neither shows a box.
  const Failure failures[] = {
      {Value(ValueArray({Value(members.get(1)), Value::null_of(ValueType::member_definition)})),
       "Null object reference"},
      {Value(ValueArray({Value(Long(1)), Value(Long(2))})),
       "Type mismatch: long where memberdefinition is expected"},
  };
  for (const Failure& f : failures) {
    std::vector<Value> arguments{f.list};
    runvex::CallResult result = runtime.call(object, "of_sizeof_vars", arguments);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, f.failure);
  }
  // Only the decimal case showed a box.
  EXPECT_EQ(boxes(), 1u);
  // destroy returns true for the object created by this test.
  EXPECT_TRUE(runtime.destroy(object));
}

}  // namespace
}  // namespace morvane
