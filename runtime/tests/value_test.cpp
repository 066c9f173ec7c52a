// Boxed values, 1-based arrays and structures.
#include "runvex/value.h"

#include <gtest/gtest.h>

#include <functional>

#include "runvex/reflection.h"
#include "runvex/structure.h"

namespace runvex {
namespace {

// An empty Value differs from Value(Long()), which is a null that keeps the type long_. null_of
// builds the same typed null as boxing a null of that type.
TEST(ValueTest, EmptyIsNotATypedNull) {
  Value empty;
  Value null_long{Long()};
  EXPECT_TRUE(empty.is_empty());
  EXPECT_FALSE(null_long.is_empty());
  EXPECT_TRUE(null_long.is_null());
  EXPECT_EQ(null_long.type(), ValueType::long_);
  EXPECT_NE(empty, null_long);
  EXPECT_EQ(Value::null_of(ValueType::string), Value(String()));
}

TEST(ValueTest, NumbersConvertAsAnAssignmentDoes) {
  // Numbers convert by assignment rules. A double truncates toward zero, so -7.9 gives -7. 70000
  // wraps to 4464 in 16 bits, and -1 read as an unsigned 32-bit value is 4294967295, which
  // converts back to -1.
  EXPECT_EQ(Value(Double(-7.9)).as<Long>(), Long(-7));
  EXPECT_EQ(Value(Long(70000)).as<Integer>(), Integer(70000 - 65536));
  EXPECT_EQ(Value(Long(-1)).as<ULong>(), ULong(4294967295u));
  EXPECT_EQ(Value(ULong(4294967295u)).as<Long>(), Long(-1));
  EXPECT_EQ(Value(Integer(5)).as<Double>(), Double(5.0));
  // A typed null converts to a null of the target type, and an empty value reads as a null String.
  EXPECT_EQ(Value(Long()).as<Integer>(), Integer());
  EXPECT_EQ(Value().as<String>(), String());
}

TEST(ValueTest, OtherMismatchesFailTheRoutine) {
  // Numeric conversion does not reach text or booleans. Text that looks like a number, a number
  // read as text and a boolean read as a number all raise RoutineFailed.
  EXPECT_THROW(Value("12").as<Long>(), RoutineFailed);
  EXPECT_THROW(Value(Long(1)).as<String>(), RoutineFailed);
  EXPECT_THROW(Value(Boolean(true)).as<Long>(), RoutineFailed);
  // Asking a scalar for its array also fails the routine.
  EXPECT_THROW(Value(Long(1)).array(), RoutineFailed);
}

// Copying a boxed array copies its elements, so a write through the copy leaves the original as it
// was.
TEST(ValueTest, ArraysCopyDeeply) {
  Value a(ValueArray(std::vector<Value>{Value(Long(1)), Value("x")}));
  Value b = a;
  b.array().set(Long(1), Value(Long(9)));
  EXPECT_EQ(a.array().get(Long(1)), Value(Long(1)));
  EXPECT_EQ(b.array().get(Long(1)), Value(Long(9)));
  EXPECT_NE(a, b);
}

// A value moved from is still a value: it keeps its type, reads as the empty contents
// of that type, and every operation on it works, giving it a new value included.
TEST(ValueTest, MovedFromBoxedValuesStayUsable) {
  // A one-member structure type, used to build both a boxed structure and a boxed member
  // definition.
  auto point = std::make_shared<const TypeDefinition>(TypeDefinition{
      "structure", "s_point", {{"x", scalar_type(ValueType::long_), {}}}, ValueType::structure});
  struct Case {
    const char* what;
    Value full;
    std::function<bool(const Value&)> reads_empty;
  };
  // Each case pairs a full value with a check for the empty contents of its type: an array with
  // upper bound 0, a structure without members, or a member definition with a null type.
  const Case cases[] = {
      {"array", Value(ValueArray(std::vector<Value>{Value(Long(1))})),
       [](const Value& v) { return v.array().upper_bound() == 0; }},
      {"structure", Value(Structure(point)),
       [](const Value& v) { return v.structure().members().empty(); }},
      {"member definition", Value(point->members.front()),
       [](const Value& v) { return v.as<MemberDefinition>().type == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value by_construction = c.full;
    Value by_assignment = c.full;
    // Moving by construction and moving by assignment are both checked.
    const Value taken(std::move(by_construction));
    Value assigned_to;
    assigned_to = std::move(by_assignment);
    EXPECT_EQ(taken, c.full);
    EXPECT_EQ(assigned_to, c.full);

    // Each moved-from value keeps the original's type, is not null, yet differs from it. Copying
    // it, assigning from it, moving it again and assigning into it must all work like on any
    // value.
    for (Value* moved : {&by_construction, &by_assignment}) {
      EXPECT_EQ(moved->type(), c.full.type());
      EXPECT_FALSE(moved->is_null());
      EXPECT_TRUE(c.reads_empty(*moved));
      // class_name_of the moved-from value matches that of a typed null of the same type.
      EXPECT_EQ(class_name_of(*moved), class_name_of(Value::null_of(c.full.type())));
      const Value copy = *moved;
      EXPECT_EQ(copy, *moved);
      EXPECT_NE(*moved, c.full);
      Value overwritten = c.full;
      overwritten = *moved;
      EXPECT_EQ(overwritten, *moved);
      const Value moved_again(std::move(*moved));
      EXPECT_EQ(moved_again, copy);
      *moved = c.full;
      EXPECT_EQ(*moved, c.full);
    }
  }

  // Written to, a moved-from array holds what was written and nothing else.
  Value source(ValueArray(std::vector<Value>{Value(Long(1)), Value(Long(2))}));
  // After the move the source is an empty array. Setting index 1 grows it to one element, while
  // the keeper still holds both original elements.
  const Value keeper(std::move(source));
  source.array().set(Long(1), Value("x"));
  EXPECT_EQ(source, Value(ValueArray(std::vector<Value>{Value("x")})));
  EXPECT_EQ(keeper.array().upper_bound(), 2);
}

// A record moved from, outside a box, reads as a record of a type without members.
TEST(ValueTest, MovedFromStructureStaysUsable) {
  auto point = std::make_shared<const TypeDefinition>(TypeDefinition{
      "structure", "s_point", {{"x", scalar_type(ValueType::long_), {}}}, ValueType::structure});
  const Structure full(point);
  Structure by_construction = full;
  Structure by_assignment = full;
  // Outside a Value, the moved-from Structure has no members and its definition lists none.
  const Structure taken(std::move(by_construction));
  Structure assigned_to(point);
  assigned_to = std::move(by_assignment);
  EXPECT_EQ(taken, full);
  EXPECT_EQ(assigned_to, full);
  for (Structure* moved : {&by_construction, &by_assignment}) {
    EXPECT_TRUE(moved->members().empty());
    EXPECT_TRUE(moved->definition().members.empty());
    // The member x declared by the type is gone after the move, so looking it up raises.
    EXPECT_THROW(moved->member("x"), RoutineFailed);
    const Structure copy = *moved;
    EXPECT_EQ(copy, *moved);
    EXPECT_NE(*moved, full);
    EXPECT_EQ(Value(*moved).structure(), *moved);
    *moved = full;
    EXPECT_EQ(moved->member("x"), Value(Long(0)));
  }
}

// A program holds the definitions that reflection hands out and passes them on boxed.
TEST(ValueTest, DefinitionsBoxAndComeBack) {
  // x has bounds 1 to 3, which the round trip through member_list and boxed_array must keep.
  auto point = std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure",
                     "s_point",
                     {{"x", scalar_type(ValueType::long_), {{1, 3}}}},
                     ValueType::structure});
  const MemberDefinition x = point->members.front();

  const Value boxed_type(point);
  EXPECT_EQ(boxed_type.type(), ValueType::type_definition);
  // A boxed TypeDefinitionRef comes back as the same shared pointer.
  EXPECT_EQ(boxed_type.as<TypeDefinitionRef>(), point);
  const Value boxed_member(x);
  EXPECT_EQ(boxed_member.type(), ValueType::member_definition);
  EXPECT_EQ(boxed_member.as<MemberDefinition>(), x);
  EXPECT_EQ(boxed_member, Value(x));
  // Member definitions compare by content: changing only the name makes them unequal.
  EXPECT_NE(boxed_member, Value(MemberDefinition{"y", x.type, x.dimensions}));

  Array<MemberDefinition> list = member_list(point);
  // boxed_array turns the typed member list into a Value array, and typed_array turns it back.
  // Both the items and whether the array is bounded must survive.
  const Value boxed_list(boxed_array(list));
  Array<MemberDefinition> back = typed_array<MemberDefinition>(boxed_list.array());
  EXPECT_EQ(back.items(), list.items());
  EXPECT_EQ(back.is_bounded(), list.is_bounded());

  // Null is a typed null, not empty, and arrives as a definition without a type.
  const Value null_type(TypeDefinitionRef{});
  EXPECT_TRUE(null_type.is_null());
  EXPECT_EQ(null_type, Value::null_of(ValueType::type_definition));
  EXPECT_EQ(null_type.as<TypeDefinitionRef>(), nullptr);
  EXPECT_EQ(Value::null_of(ValueType::member_definition).as<MemberDefinition>().type, nullptr);
  EXPECT_EQ(Value().as<MemberDefinition>().type, nullptr);

  // A box of one definition kind converts neither to the other kind nor to a number.
  EXPECT_THROW(Value(Long(1)).as<MemberDefinition>(), RoutineFailed);
  EXPECT_THROW(boxed_member.as<TypeDefinitionRef>(), RoutineFailed);
  EXPECT_THROW(boxed_type.as<Long>(), RoutineFailed);
}

// Fixture that installs an error handler for each test. The handler logs every runtime error, and
// its return value, taken from handled_, decides whether the failing call goes on (true) or raises
// RoutineFailed (false).
class ArrayTest : public ::testing::Test {
 protected:
  // Records each error and answers as the test says.
  std::vector<RuntimeError> errors_;
  bool handled_ = false;
  ScopedErrorHandler handler_{[this](RuntimeError code) {
    errors_.push_back(code);
    return handled_;
  }};
};

TEST_F(ArrayTest, IndexedFromOneAndGrowsOnWritePastTheEnd) {
  Array<Long> words;
  // Writing index 3 of an empty unbounded array grows it to upper bound 3 and fills indexes 1 and
  // 2 with 0.
  words.set(Long(3), Long(7));
  EXPECT_EQ(words.upper_bound(), 3);
  EXPECT_EQ(words.get(Long(1)), Long(0));  // new elements hold 0, not null
  EXPECT_EQ(words.get(Long(3)), Long(7));
  EXPECT_TRUE(errors_.empty());
}

struct BadIndexCase {
  const char* name;
  Long index;
  bool bounded;
  bool writing;
  RuntimeError expected;
};

class ArrayBadIndexTest : public ArrayTest, public ::testing::WithParamInterface<BadIndexCase> {};

TEST_P(ArrayBadIndexTest, RaisesAndEndsTheRoutineUnlessHandled) {
  const BadIndexCase& c = GetParam();
  // The bounded array of two cannot grow. The unbounded one holds {1, 2} and would grow on a write
  // past its end, so among its failing cases only reads go past the end.
  Array<Long> array = c.bounded ? Array<Long>::bounded(2) : Array<Long>(std::vector<Long>{1, 2});
  auto access = [&] {
    if (c.writing) {
      array.set(c.index, Long(5));
    } else {
      (void)array.get(c.index);
    }
  };
  // Unhandled, the error raises RoutineFailed; handled, the same access returns normally. The
  // error code is reported both times.
  EXPECT_THROW(access(), RoutineFailed);
  handled_ = true;
  EXPECT_NO_THROW(access());
  EXPECT_EQ(errors_, (std::vector<RuntimeError>{c.expected, c.expected}));
  // Even when handled, a bad access writes nothing and grows nothing.
  EXPECT_EQ(array.upper_bound(), 2);  // nothing grew, nothing was written
  EXPECT_NE(array.get(Long(1)), Long(5));
  EXPECT_NE(array.get(Long(2)), Long(5));
}

// Arrays start at 1, so indexes 0 and -1 are out of range. A null index has its own error code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayBadIndexTest,
    ::testing::Values(
        BadIndexCase{"zero", Long(0), false, true, RuntimeError::array_index_out_of_bounds},
        BadIndexCase{"negative", Long(-1), false, false, RuntimeError::array_index_out_of_bounds},
        BadIndexCase{"null", Long(), false, true, RuntimeError::null_array_index},
        BadIndexCase{"read_past_end", Long(3), false, false,
                     RuntimeError::array_index_out_of_bounds},
        BadIndexCase{"bounded_write_past_end", Long(3), true, true,
                     RuntimeError::array_index_out_of_bounds}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Members start by type: a Long at 0, a decimal empty, a Boolean false. A member with dimensions
// becomes a bounded array of that size, and a nested structure array holds an initialised
// structure in each slot.
TEST(StructureTest, MembersStartAtTheirInitialValues) {
  auto inner = std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure",
                     "s_inner",
                     {{"flag", scalar_type(ValueType::boolean), {}}},
                     ValueType::structure});
  auto outer = std::make_shared<const TypeDefinition>(
      TypeDefinition{"structure",
                     "s_outer",
                     {{"count", scalar_type(ValueType::long_), {}},
                      {"price", scalar_type(ValueType::decimal), {}},
                      {"name", scalar_type(ValueType::char_), {{1, 20}}},
                      {"parts", inner, {{1, 3}}}},
                     ValueType::structure});
  Structure record(outer);
  EXPECT_EQ(record.member("count"), Value(Long(0)));
  EXPECT_EQ(record.member("price"), Value(Decimal(DecimalNumber())));
  EXPECT_EQ(record.member("name").array().upper_bound(), 20);
  EXPECT_TRUE(record.member("name").array().is_bounded());
  EXPECT_EQ(record.member("parts").array().get(Long(3)).structure().member("flag"),
            Value(Boolean(false)));
  EXPECT_THROW(record.member("missing"), RoutineFailed);

  Structure copy = record;  // a structure passed by value is a copy
  // member returns a reference, so this assignment changes only the copy.
  copy.member("count") = Value(Long(4));
  EXPECT_EQ(record.member("count"), Value(Long(0)));
}

}  // namespace
}  // namespace runvex
