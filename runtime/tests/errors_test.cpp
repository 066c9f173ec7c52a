// Runtime errors: the handler decides; an unhandled error ends the chain at the
// point that started it and no further.
#include "runvex/errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace runvex {
namespace {

// Every test in this suite runs once for each code listed in the instantiation below.
class RuntimeErrorTest : public ::testing::TestWithParam<RuntimeError> {};

// The handler returns false, which means the error is not handled. raise_runtime_error then throws
// RoutineFailed carrying the enum's integer value as its code.
TEST_P(RuntimeErrorTest, UnhandledErrorThrowsWithItsCode) {
  ScopedErrorHandler handler([](RuntimeError) { return false; });
  try {
    raise_runtime_error(GetParam());
    FAIL() << "no failure";
  } catch (const RoutineFailed& failure) {
    EXPECT_EQ(failure.code(), static_cast<int>(GetParam()));
  }
}

// The handler returns true, so raise_runtime_error returns normally. The handler is called exactly
// once, with the raised code.
TEST_P(RuntimeErrorTest, HandledErrorReturnsToTheCaller) {
  std::vector<RuntimeError> seen;
  ScopedErrorHandler handler([&](RuntimeError code) {
    seen.push_back(code);
    return true;
  });
  EXPECT_NO_THROW(raise_runtime_error(GetParam()));
  EXPECT_EQ(seen, std::vector<RuntimeError>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RuntimeErrorTest,
    ::testing::Values(RuntimeError::division_by_zero, RuntimeError::null_object_reference,
                      RuntimeError::array_index_out_of_bounds, RuntimeError::null_array_index,
                      RuntimeError::real_overflow, RuntimeError::missing_parent));

// With no handler installed, every error counts as unhandled.
TEST(RuntimeErrorTest, NoHandlerMeansNotHandled) {
  EXPECT_THROW(raise_runtime_error(RuntimeError::division_by_zero), RoutineFailed);
}

// Handlers nest: destroying the inner one puts the outer one back, so the same error is first
// thrown and then handled.
TEST(RuntimeErrorTest, ScopedHandlerRestoresThePreviousOne) {
  ScopedErrorHandler outer([](RuntimeError) { return true; });
  {
    ScopedErrorHandler inner([](RuntimeError) { return false; });
    EXPECT_THROW(raise_runtime_error(RuntimeError::real_overflow), RoutineFailed);
  }
  EXPECT_NO_THROW(raise_runtime_error(RuntimeError::real_overflow));
}

// A failure three calls deep ends all three and is caught where the chain began;
// the code after that point runs on.
TEST(ProtectedCallTest, FailureEndsTheWholeChainButNotTheProgram) {
  std::vector<int> reached;
  auto innermost = [&] {
    reached.push_back(3);
    raise_runtime_error(RuntimeError::null_object_reference);
    reached.push_back(-3);
  };
  auto middle = [&] {
    reached.push_back(2);
    innermost();
    reached.push_back(-2);
  };
  std::string failure;
  // protected_call catches the failure, writes its text into failure and returns false. No
  // negative marker is ever pushed, so nothing after the raise ran in any of the three frames. The
  // 0 shows the caller went on.
  bool ok = protected_call(
      [&] {
        reached.push_back(1);
        middle();
        reached.push_back(-1);
      },
      &failure);
  reached.push_back(0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(failure, "Null object reference");
  EXPECT_EQ(reached, (std::vector<int>{1, 2, 3, 0}));
}

// The failure text argument can be left out.
TEST(ProtectedCallTest, SuccessReportsTrue) {
  EXPECT_TRUE(protected_call([] {}));
}

}  // namespace
}  // namespace runvex
