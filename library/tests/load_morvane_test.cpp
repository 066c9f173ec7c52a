// A program's view of libmorvane.so: loaded by path, its classes created and their
// functions called by name through the runtime's dynamic boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runvex/errors.h"
#include "runvex/runtime.h"

namespace {

using runvex::Long;
using runvex::Value;

// Each test gets a fresh Runtime, so objects created and destroyed in one test cannot be seen by
// another.
class LoadMorvaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A failed load writes its reason into error; the ASSERT in SetUp ends the test before any of
    // its calls run.
    ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  }

  // Takes the arguments by non-const reference because a called function can write back into them;
  // the by-reference test reads the result out of the same vector afterwards.
  runvex::CallResult call(runvex::Object* object, const char* function,
                          std::vector<Value>& arguments) {
    return runtime.call(object, function, arguments);
  }

  runvex::Runtime runtime;
};

TEST_F(LoadMorvaneTest, DigestByName) {
  runvex::Object* mps = runtime.create("nvo_mps");
  ASSERT_NE(mps, nullptr);
  std::vector<Value> args{Value(runvex::String("abc"))};
  runvex::CallResult result = call(mps, "of_md5", args);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<runvex::String>(), "900150983cd24fb0d6963f7d28e17f72");

  std::vector<Value> null_text{Value::null_of(runvex::ValueType::string)};
  // The function name in upper case still resolves, and a null string still gives a 32-digit
  // result rather than null or a failure.
  result = call(mps, "OF_MD5", null_text);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<runvex::String>(), "0123456789abcdeffedcba9876543210");
  EXPECT_TRUE(runtime.destroy(mps));
}

TEST_F(LoadMorvaneTest, WordsComeBackThroughTheByReferenceArgument) {
  runvex::Object* mps = runtime.create("nvo_mps");
  std::vector<Value> args{Value(runvex::String("abc")), Value(runvex::ValueArray())};
  runvex::CallResult result = call(mps, "of_to_words", args);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<Long>(), 1);
  // The second argument comes back filled: 16 words, one 64-byte block.
  const runvex::ValueArray& words = args[1].array();
  ASSERT_EQ(words.upper_bound(), 16);
  // The codes of 'a', 'b' and 'c' (0x61, 0x62, 0x63) packed low byte first, with the padding byte
  // 0x80 in the top byte; the cast keeps the same bit pattern as a signed Long.
  EXPECT_EQ(words.get(1).as<Long>(), static_cast<std::int32_t>(0x80636261u));
  // Word 15 holds the text's length in bits: 3 characters × 8 = 24.
  EXPECT_EQ(words.get(15).as<Long>(), 24);
}

TEST_F(LoadMorvaneTest, DnumByName) {
  runvex::Object* dnum = runtime.create("nvo_dnum");
  ASSERT_NE(dnum, nullptr);
  struct Case {
    const char* function;
    std::int32_t a, b, expected;
  };
  for (const Case& c :
       {Case{"of_and", -6, 3, 2}, Case{"of_or", -6, 3, -5}, Case{"of_xor", -6, 3, -7}}) {
    std::vector<Value> args{Value(Long(c.a)), Value(Long(c.b))};
    runvex::CallResult result = call(dnum, c.function, args);
    ASSERT_TRUE(result) << result.failure;
    EXPECT_EQ(result.value.as<Long>(), c.expected) << c.function;
  }
  std::vector<Value> digits{Value(runvex::String("-110"))};
  // "-" is not a binary digit, so the text gives the error value 4294967295, not -6.
  runvex::CallResult result = call(dnum, "of_bin_to_ulong", digits);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<runvex::ULong>(), 4294967295u);

  std::vector<Value> value{Value(Long(-6))};
  result = call(dnum, "of_long_to_bin", value);
  EXPECT_EQ(result.value.as<runvex::String>(), "-110");
}

// A runtime error that nobody handles ends the called routine, not the program, and
// the program learns which error it was.
TEST_F(LoadMorvaneTest, UnhandledRuntimeErrorFailsTheCall) {
  runvex::Object* mps = runtime.create("nvo_mps");
  std::vector<Value> args{Value(Long(5)), Value(Long(31))};
  // The routine's runtime error surfaces as a failed CallResult carrying its message and error
  // number.
  runvex::CallResult result = call(mps, "of_shift_right", args);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.failure, "Division by zero");
  EXPECT_EQ(result.error, 20501);

  std::vector<Value> none;
  // A name the class does not have also fails the call, but with error number 0.
  result = call(mps, "of_shift_rite", none);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, 0);
}

// Calls through an object the program has destroyed reach no freed memory.
TEST_F(LoadMorvaneTest, CallAfterDestroyIsANullObjectReference) {
  runvex::Object* mps = runtime.create("nvo_mps");
  ASSERT_TRUE(runtime.destroy(mps));
  std::vector<Value> args{Value(runvex::String("abc"))};
  runvex::CallResult result = call(mps, "of_md5", args);
  EXPECT_FALSE(result);
  // Calling through the destroyed pointer is refused with error 20502, and a second destroy
  // reports false.
  EXPECT_EQ(result.error, 20502);
  EXPECT_FALSE(runtime.destroy(mps));

  // While the handler returning true is in scope the error counts as handled: the call reports
  // success with an empty value.
  runvex::ScopedErrorHandler handled([](runvex::RuntimeError) { return true; });
  result = call(mps, "of_md5", args);
  EXPECT_TRUE(result);
  EXPECT_TRUE(result.value.is_empty());
}

}  // namespace
