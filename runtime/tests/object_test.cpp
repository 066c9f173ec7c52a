// Objects: creation and destruction order, owned objects, the class registry and
// dynamic calls, libraries loaded by path.
#include "runvex/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runvex/class_builder.h"
#include "runvex/runtime.h"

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
      .function("of_size", static_cast<Long (nvo_owner::*)(Long)>(&nvo_owner::of_size))
      .function("of_size", static_cast<Long (nvo_owner::*)(String)>(&nvo_owner::of_size))
      .function("of_size", static_cast<Long (nvo_owner::*)(Integer)>(&nvo_owner::of_size))
      .build();
}

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    runtime_.register_class(owner_class());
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

TEST_F(ObjectTest, RuntimeDestroysWhatIsLeftWhenItEnds) {
  {
    Runtime runtime;
    runtime.register_class(owner_class());
    runtime.create("nvo_owner");
    journal.clear();
  }
  EXPECT_EQ(journal.front(), "owner destructor");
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

}  // namespace
}  // namespace runvex
