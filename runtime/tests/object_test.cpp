// Objects: creation and destruction order, owned objects, the class registry and
// dynamic calls, libraries loaded by path.
#include "runvex/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runvex/arithmetic.h"
#include "runvex/class_builder.h"
#include "runvex/runtime.h"
#include "runvex/structure.h"

namespace runvex {
namespace {

std::vector<std::string> journal;

class nvo_ancestor : public Object {
 public:
  nvo_ancestor() { journal.push_back("ancestor created"); }
  ~nvo_ancestor() override { journal.push_back("ancestor destroyed"); }
};

class nvo_part : public Object {
 public:
  std::string_view class_name() const override { return "nvo_part"; }
  void constructor() override { journal.push_back("part constructor"); }
  void destructor() override { journal.push_back("part destructor"); }
};

class nvo_owner : public nvo_ancestor {
 public:
  std::string_view class_name() const override { return "nvo_owner"; }
  void constructor() override { journal.push_back("owner constructor"); }
  void destructor() override { journal.push_back("owner destructor"); }

  // Swaps its two by-reference arguments.
  void of_swap(Long& a, String& b) {
    Long old = a;
    a = b ? Long(static_cast<std::int32_t>(b->size())) : Long();
    b = old ? String(std::to_string(*old)) : String();
  }
  // Three routines deep, the innermost meets a null object reference.
  Long of_deep() {
    journal.push_back("deep 1");
    level2();
    journal.push_back("deep 1 after");
    return 1;
  }
  Double of_ratio(Double a, Double b) { return real_divide(a, b); }
  // The class name of another object; null for none.
  String of_name_of(nvo_part* other) {
    return other ? String(std::string(other->class_name())) : String();
  }
  // The same, for a parameter that accepts any type.
  String of_name_of_any(Value other) {
    Object* object = other.object();
    return object ? String(std::string(object->class_name())) : String();
  }
  // How many members a record has; null for a null record, where one is accepted.
  Long of_members(Structure record) { return static_cast<std::int32_t>(record.members().size()); }
  Long of_members_or_null(NullableStructure record) {
    return record ? of_members(*record) : Long();
  }
  Long of_size(Long) { return 4; }
  Long of_size(String) { return 40; }
  Long of_size(Integer) { return 2; }

  Ref<nvo_part> inv_part = create<nvo_part>();

 private:
  void level2() {
    journal.push_back("deep 2");
    Object* nothing = nullptr;
    if (ensure_object(nothing)) journal.push_back("never");
    journal.push_back("deep 2 after");
  }
};

ClassInfo owner_class() {
  return ClassBuilder<nvo_owner>("nvo_owner")
      .function("of_swap", &nvo_owner::of_swap)
      .function("of_deep", &nvo_owner::of_deep)
      .function("of_ratio", &nvo_owner::of_ratio)
      .function("of_name_of", &nvo_owner::of_name_of)
      .function("of_name_of_any", &nvo_owner::of_name_of_any)
      .function("of_members", &nvo_owner::of_members)
      .function("of_members_or_null", &nvo_owner::of_members_or_null)
      .function("of_size", static_cast<Long (nvo_owner::*)(Long)>(&nvo_owner::of_size))
      .function("of_size", static_cast<Long (nvo_owner::*)(String)>(&nvo_owner::of_size))
      .function("of_size", static_cast<Long (nvo_owner::*)(Integer)>(&nvo_owner::of_size))
      .build();
}

ClassInfo part_class() { return ClassBuilder<nvo_part>("nvo_part").build(); }

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    runtime_.register_class(owner_class());
    runtime_.register_class(part_class());
  }
  Runtime runtime_;
};

TEST_F(ObjectTest, CreationAndDestructionFollowTheScriptsOrder) {
  {
    Ref<nvo_owner> owner = create<nvo_owner>();
    EXPECT_EQ(journal, (std::vector<std::string>{"ancestor created", "part constructor",
                                                 "owner constructor"}));
    journal.clear();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"owner destructor", "part destructor",
                                               "ancestor destroyed"}));
}

TEST_F(ObjectTest, CreateByClassNameIgnoresCaseAndUnknownGivesNull) {
  Object* owner = runtime_.create("NVO_Owner");
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->class_name(), "nvo_owner");
  EXPECT_EQ(runtime_.create("nvo_missing"), nullptr);
  EXPECT_TRUE(runtime_.destroy(owner));
  EXPECT_EQ(journal.back(), "ancestor destroyed");
}

TEST_F(ObjectTest, ByReferenceArgumentsAreWrittenBack) {
  Object* owner = runtime_.create("nvo_owner");
  std::vector<Value> args{Value(Long(7)), Value("abc")};
  CallResult result = runtime_.call(owner, "of_swap", args);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_TRUE(result.value.is_empty());
  EXPECT_EQ(args[0], Value(Long(3)));
  EXPECT_EQ(args[1], Value("7"));
}

TEST_F(ObjectTest, OverloadIsChosenByArgumentType) {
  Object* owner = runtime_.create("nvo_owner");
  struct Case {
    Value argument;
    std::int32_t size;
  };
  for (const Case& c : {Case{Value(Long(1)), 4}, Case{Value("x"), 40}, Case{Value(Integer(1)), 2},
                        Case{Value(ULong(1)), 4}}) {
    std::vector<Value> args{c.argument};
    CallResult result = runtime_.call(owner, "of_size", args);
    ASSERT_TRUE(result) << result.failure;
    EXPECT_EQ(result.value.as<Long>(), Long(c.size)) << type_name(c.argument.type());
  }
}

TEST_F(ObjectTest, FailureDeepInAChainEndsTheCallButNotTheProgram) {
  Object* owner = runtime_.create("nvo_owner");
  journal.clear();
  CallResult failed = runtime_.call(owner, "of_deep", {});
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.failure, "Null object reference");
  EXPECT_EQ(journal, (std::vector<std::string>{"deep 1", "deep 2"}));

  // The same chain with the error handled goes on after the failed operation.
  journal.clear();
  ScopedErrorHandler handled([](RuntimeError) { return true; });
  CallResult ok = runtime_.call(owner, "of_deep", {});
  EXPECT_TRUE(ok);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"deep 1", "deep 2", "deep 2 after", "deep 1 after"}));
}

TEST_F(ObjectTest, CallsThatCannotBeCarriedOutFail) {
  Object* owner = runtime_.create("nvo_owner");
  std::vector<Value> one{Value(Long(1))};
  EXPECT_FALSE(runtime_.call(owner, "of_missing", {}));
  EXPECT_FALSE(runtime_.call(owner, "of_swap", one));  // wrong argument count
  std::vector<Value> wrong{Value(Boolean(true)), Value("x")};
  EXPECT_FALSE(runtime_.call(owner, "of_swap", wrong));  // boolean where long is expected
  CallResult null_object = runtime_.call(nullptr, "of_deep", {});
  EXPECT_FALSE(null_object);
  EXPECT_EQ(null_object.failure, "Null object reference");
}

TEST_F(ObjectTest, DestroyOnlyWhatTheRuntimeOwns) {
  nvo_part stranger;
  EXPECT_FALSE(runtime_.destroy(&stranger));
  EXPECT_FALSE(runtime_.destroy(nullptr));
  Object* owner = runtime_.create("nvo_owner");
  EXPECT_TRUE(runtime_.destroy(owner));
  EXPECT_FALSE(runtime_.destroy(owner));  // already gone
}

// A program's pointer to an object it destroyed is a null object reference: the
// runtime never reads through it, neither as the object called nor as an argument.
TEST_F(ObjectTest, DestroyedObjectIsANullObjectReference) {
  struct Case {
    const char* what;
    bool handled;
  };
  for (const Case& c : {Case{"not handled", false}, Case{"handled", true}}) {
    SCOPED_TRACE(c.what);
    std::vector<RuntimeError> raised;
    ScopedErrorHandler handler([&](RuntimeError code) {
      raised.push_back(code);
      return c.handled;
    });
    // Made before anything is destroyed, so that it cannot take a freed one's place.
    Object* other = runtime_.create("nvo_owner");
    Object* owner = runtime_.create("nvo_owner");
    Object* part = runtime_.create("nvo_part");
    ASSERT_TRUE(runtime_.destroy(part));
    ASSERT_TRUE(runtime_.destroy(owner));

    journal.clear();
    std::vector<Value> none;
    CallResult called = runtime_.call(owner, "of_deep", none);
    EXPECT_EQ(called.ok, c.handled);
    EXPECT_EQ(called.error, c.handled ? 0 : 20502);
    EXPECT_TRUE(called.value.is_empty());
    EXPECT_TRUE(journal.empty()) << "the routine ran on a destroyed object";

    EXPECT_FALSE(runtime_.destroy(owner));  // a second destroy changes nothing

    // Passed to a live object, the destroyed one arrives as null when handled.
    std::vector<Value> argument{Value(part)};
    CallResult passed = runtime_.call(other, "of_name_of", argument);
    EXPECT_EQ(passed.ok, c.handled);
    EXPECT_EQ(passed.error, c.handled ? 0 : 20502);
    if (c.handled) {
      EXPECT_EQ(passed.value, Value(String()));
    }
    EXPECT_EQ(raised, std::vector<RuntimeError>(3, RuntimeError::null_object_reference));
    EXPECT_TRUE(runtime_.destroy(other));
  }
}

// A parameter of any type follows the rule of an object parameter: a destroyed object
// passed to it is a null object reference.
TEST_F(ObjectTest, DestroyedObjectArgumentIsANullReferenceForEveryParameterType) {
  Object* other = runtime_.create("nvo_owner");
  Object* part = runtime_.create("nvo_part");
  ASSERT_TRUE(runtime_.destroy(part));
  for (const char* function : {"of_name_of", "of_name_of_any"}) {
    for (bool handled : {false, true}) {
      SCOPED_TRACE(std::string(function) + (handled ? ", handled" : ", not handled"));
      std::vector<RuntimeError> raised;
      ScopedErrorHandler handler([&](RuntimeError code) {
        raised.push_back(code);
        return handled;
      });
      std::vector<Value> argument{Value(part)};
      CallResult passed = runtime_.call(other, function, argument);
      EXPECT_EQ(passed.ok, handled);
      EXPECT_EQ(passed.error, handled ? 0 : 20502);
      if (handled) {
        EXPECT_EQ(passed.value, Value(String()));
      }
      EXPECT_EQ(raised, std::vector<RuntimeError>{RuntimeError::null_object_reference});
    }
  }
}

// A null record reaches a routine that accepts one as null; a routine that cannot take
// one fails, and says that it was null.
TEST_F(ObjectTest, NullStructureArgument) {
  Object* owner = runtime_.create("nvo_owner");
  struct Case {
    const char* function;
    Value argument;
    bool ok;
    Value result;
    const char* failure;
  };
  const auto pair = std::make_shared<const TypeDefinition>(TypeDefinition{
      "structure",
      "s_pair",
      {{"a", scalar_type(ValueType::long_), {}}, {"b", scalar_type(ValueType::long_), {}}},
      ValueType::structure});
  const Value null_record = Value::null_of(ValueType::structure);
  const Case cases[] = {
      {"of_members_or_null", Value(Structure(pair)), true, Value(Long(2)), ""},
      {"of_members_or_null", null_record, true, Value(Long()), ""},
      {"of_members", Value(Structure(pair)), true, Value(Long(2)), ""},
      {"of_members", null_record, false, Value(), "Null value where structure is expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + (c.argument.is_null() ? " null" : " record"));
    std::vector<Value> arguments{c.argument};
    CallResult result = runtime_.call(owner, c.function, arguments);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.value, c.result);
    EXPECT_EQ(result.failure, c.failure);
  }
}

// A program tells why a call failed from the error number, without a handler.
TEST_F(ObjectTest, CallResultCarriesTheRuntimeErrorNumber) {
  Object* owner = runtime_.create("nvo_owner");
  Object* gone = runtime_.create("nvo_owner");
  runtime_.destroy(gone);
  struct Case {
    const char* what;
    Object* object;
    const char* function;
    std::vector<Value> arguments;
    bool ok;
    int error;
    const char* failure;
  };
  const Case cases[] = {
      {"success", owner, "of_ratio", {Value(Double(1.0)), Value(Double(4.0))}, true, 0, ""},
      {"division by zero",
       owner,
       "of_ratio",
       {Value(Double(1.0)), Value(Double(0.0))},
       false,
       20501,
       "Division by zero"},
      {"real overflow",
       owner,
       "of_ratio",
       {Value(Double(1e300)), Value(Double(1e-300))},
       false,
       20525,
       "Real overflow"},
      {"unknown function",
       owner,
       "of_missing",
       {},
       false,
       0,
       "No function of_missing of class nvo_owner takes these arguments"},
      {"null object", nullptr, "of_ratio", {}, false, 20502, "Null object reference"},
      {"destroyed object", gone, "of_ratio", {}, false, 20502, "Null object reference"},
  };
  for (const Case& c : cases) {
    std::vector<Value> arguments = c.arguments;
    CallResult result = runtime_.call(c.object, c.function, arguments);
    EXPECT_EQ(result.ok, c.ok) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.failure, c.failure) << c.what;
  }
}

// What a routine of nvo_thrower throws, and where.
enum class Thrown { nothing, bad_alloc, runtime_error, other };
struct ThrowPlan {
  Thrown in_call = Thrown::nothing;
  Thrown in_constructor = Thrown::nothing;
  Thrown in_destructor = Thrown::nothing;
};
ThrowPlan plan;

void throw_as_planned(Thrown thrown) {
  switch (thrown) {
    case Thrown::nothing:
      return;
    case Thrown::bad_alloc:
      throw std::bad_alloc();
    case Thrown::runtime_error:
      throw std::runtime_error("disk on fire");
    case Thrown::other:
      throw 42;
  }
}

class nvo_thrower : public Object {
 public:
  std::string_view class_name() const override { return "nvo_thrower"; }
  void constructor() override {
    journal.push_back("thrower constructor");
    throw_as_planned(plan.in_constructor);
  }
  void destructor() override {
    journal.push_back("thrower destructor");
    throw_as_planned(plan.in_destructor);
  }
  Long of_work() {
    throw_as_planned(plan.in_call);
    return 1;
  }
  Ref<nvo_part> inv_part = create<nvo_part>();
};

// Any exception a routine lets out ends that call, creation or destruction with
// failure; nothing passes the boundary and nothing leaks.
TEST_F(ObjectTest, ForeignExceptionEndsTheCallAtTheBoundary) {
  runtime_.register_class(
      ClassBuilder<nvo_thrower>("nvo_thrower").function("of_work", &nvo_thrower::of_work).build());
  struct Case {
    Thrown thrown;
    const char* failure;
  };
  for (const Case& c :
       {Case{Thrown::bad_alloc, "Out of memory"}, Case{Thrown::runtime_error, "disk on fire"},
        Case{Thrown::other, "Routine ended by an unknown exception"}}) {
    SCOPED_TRACE(c.failure);

    // In a call: the call fails, the object stays usable.
    plan = ThrowPlan{.in_call = c.thrown};
    Object* thrower = runtime_.create("nvo_thrower");
    ASSERT_NE(thrower, nullptr);
    CallResult result = runtime_.call(thrower, "of_work", {});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.failure, c.failure);
    plan = ThrowPlan{};
    EXPECT_EQ(runtime_.call(thrower, "of_work", {}).value, Value(Long(1)));

    // In the destructor event: the destruction fails and leaves the object as it was;
    // once the event succeeds the object goes.
    plan = ThrowPlan{.in_destructor = c.thrown};
    journal.clear();
    EXPECT_FALSE(runtime_.destroy(thrower));
    EXPECT_TRUE(is_live(thrower));
    EXPECT_TRUE(runtime_.call(thrower, "of_work", {}));
    plan = ThrowPlan{};
    EXPECT_TRUE(runtime_.destroy(thrower));
    EXPECT_FALSE(is_live(thrower));
    EXPECT_EQ(journal, (std::vector<std::string>{"thrower destructor", "thrower destructor",
                                                 "part destructor"}));

    // In the constructor event: no object, and no destructor event for the one that
    // never came to be; its instance variables go as they always do.
    plan = ThrowPlan{.in_constructor = c.thrown};
    journal.clear();
    EXPECT_EQ(runtime_.create("nvo_thrower"), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"part constructor", "thrower constructor",
                                                 "part destructor"}));
  }
  plan = ThrowPlan{};
}

TEST_F(ObjectTest, RuntimeDestroysWhatIsLeftWhenItEnds) {
  {
    Runtime runtime;
    runtime.register_class(owner_class());
    runtime.create("nvo_owner");
    journal.clear();
  }
  EXPECT_EQ(journal.front(), "owner destructor");
}

// What the `destructor` event of nvo_host does in the runtime that owns it: destroy its
// own object again, then create an object of another class.
struct HostPlan {
  Runtime* runtime = nullptr;
  const char* creates = nullptr;
};
HostPlan host_plan;

class nvo_host : public Object {
 public:
  std::string_view class_name() const override { return "nvo_host"; }
  void destructor() override {
    journal.push_back("host destructor");
    if (!host_plan.runtime) return;
    journal.push_back(host_plan.runtime->destroy(this) ? "destroyed again"
                                                       : "second destroy refused");
    if (host_plan.creates) host_plan.runtime->create(host_plan.creates);
  }
};

// The event runs once whether a program destroys the object or the runtime ends with
// it, and the object the event makes is destroyed with the runtime like every other.
TEST_F(ObjectTest, DestructorEventThatDestroysItselfAndCreatesAnother) {
  for (bool by_teardown : {false, true}) {
    SCOPED_TRACE(by_teardown ? "the runtime ends" : "the program destroys it");
    journal.clear();
    {
      Runtime runtime;
      runtime.register_class(ClassBuilder<nvo_host>("nvo_host").build());
      runtime.register_class(part_class());
      host_plan = HostPlan{&runtime, "nvo_part"};
      Object* host = runtime.create("nvo_host");
      ASSERT_NE(host, nullptr);
      if (!by_teardown) {
        EXPECT_TRUE(runtime.destroy(host));
        EXPECT_FALSE(is_live(host));
      }
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"host destructor", "second destroy refused",
                                                 "part constructor", "part destructor"}));
  }
  host_plan = HostPlan{};
}

TEST(LibraryTest, LoadsALibraryAndCallsItsClassByName) {
  Runtime runtime;
  std::string error;
  ASSERT_TRUE(runtime.load_library(COUNTER_LIBRARY, &error)) << error;
  Object* counter = runtime.create("nvo_counter");
  ASSERT_NE(counter, nullptr);
  std::vector<Value> args{Value(Long(2)), Value(Long(40))};
  CallResult result = runtime.call(counter, "of_add", args);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value, Value(Long(42)));
  EXPECT_EQ(args[1], Value(Long(42)));
  EXPECT_FALSE(runtime.call(counter, "of_fail", {}));
  EXPECT_EQ(runtime.call(counter, "of_calls", {}).value, Value(Long(1)));
}

TEST(LibraryTest, RefusesWhatItCannotLoad) {
  Runtime runtime;
  std::string error;
  EXPECT_FALSE(runtime.load_library("/nonexistent/libnothing.so", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(runtime.load_library(RUNVEX_LIBRARY, &error));  // exports no class
  EXPECT_NE(error.find("registers no class"), std::string::npos);
}

// A library's own function named like a registration export is never called, and
// does not count as one.
TEST(LibraryTest, CallsOnlyRegistrationExports) {
  struct Case {
    const char* library;
    bool loads;
  };
  for (const Case& c : {Case{AUDIO_LIBRARY, true}, Case{AUDIO_WITHOUT_CLASS_LIBRARY, false}}) {
    SCOPED_TRACE(c.library);
    Runtime runtime;
    std::string error;
    EXPECT_EQ(runtime.load_library(c.library, &error), c.loads) << error;
    if (!c.loads) {
      EXPECT_NE(error.find("registers no class"), std::string::npos);
      continue;
    }
    Object* mixer = runtime.create("nvo_mixer");
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(runtime.call(mixer, "of_volume_calls", {}).value, Value(Long(0)));
  }
}

}  // namespace
}  // namespace runvex
