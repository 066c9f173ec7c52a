// release_test.cpp: each release's behaviour flags agree with its form, and the
// narrowed main window shows the whole form and none of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "release.h"
#include "w_main_design.h"

namespace tarvik {
namespace {

// Matches names exactly, so a control named with another case does not count.
bool has_control(const Release& release, std::string_view name) {
  return std::any_of(release.controls.begin(), release.controls.end(),
                     [&](const ControlDesign& c) { return c.name == name; });
}

class ReleaseTest : public ::testing::TestWithParam<const Release*> {};

TEST_P(ReleaseTest, FlagsAgreeWithTheForm) {
  const Release& release = *GetParam();
  // The path field and the static text beside it both come and go with reads_sql_path.
  EXPECT_EQ(has_control(release, "sle_sqlpath"), release.reads_sql_path);
  EXPECT_EQ(has_control(release, "st_1"), release.reads_sql_path);
  // The three radio buttons and their group box come and go with writes_chain_mode.
  for (const char* name : {"rb_1", "rb_2", "rb_3", "gb_2"}) {
    EXPECT_EQ(has_control(release, name), release.writes_chain_mode) << name;
  }
  // The written-out literals name the release's own database.
  EXPECT_EQ(release.product_literal, release.database_name);
}

TEST_P(ReleaseTest, ControlNamesAreUnique) {
  const Release& release = *GetParam();
  // Compares every pair once, so a duplicate name fails once per pair.
  for (std::size_t i = 0; i < release.controls.size(); ++i) {
    for (std::size_t j = i + 1; j < release.controls.size(); ++j) {
      EXPECT_NE(release.controls[i].name, release.controls[j].name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest, ::testing::Values(&release_720, &release_715),
                         [](const auto& param_info) {
                           // Names each instance after its release, so failures read v720 or v715.
                           return std::string(param_info.param == &release_720 ? "v720" : "v715");
                         });

TEST(Release, NarrowedWindowShowsTheFormAndHidesTheLog) {
  ASSERT_TRUE(release_720.narrows_window);
  for (const ControlDesign& c : release_720.controls) {
    // The log box starts at or past the narrowed width, so narrowing hides it whole.
    if (c.name == "mle_1") {
      EXPECT_GE(c.x, kWidthWithoutLog);
    } else {
      // Every other control must end within the narrowed width.
      EXPECT_LE(c.x + c.width, kWidthWithoutLog) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvik
