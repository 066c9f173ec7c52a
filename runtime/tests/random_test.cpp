// Tests of randomize and random_number: the bounds, repeatable seeds, the clock
// seed of 0, and the generator that tests put in place.
#include "runvex/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace runvex {
namespace {

// Records the seeds and the bounds it is asked for; draws the upper bound.
class RecordingGenerator : public RandomGenerator {
 public:
  void seed(std::uint32_t seed) override { seeds.push_back(seed); }
  std::int32_t draw(std::int32_t upper) override {
    bounds.push_back(upper);
    return upper;
  }
  std::vector<std::uint32_t> seeds;
  std::vector<std::int32_t> bounds;
};

std::vector<std::int16_t> draws(int count, std::int16_t upper) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < count; ++i) out.push_back(random_number(Integer(upper)).value());
  return out;
}

TEST(RandomNumberTest, StaysWithinOneAndTheBoundAndReachesBoth) {
  randomize(Integer(7));
  std::set<std::int16_t> seen;
  for (std::int16_t n : draws(2000, 6)) {
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 6);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(random_number(Integer(1)), Integer(1));
  for (std::int16_t n : draws(200, 32767)) ASSERT_GE(n, 1);
}

TEST(RandomNumberTest, NullOrNonPositiveBoundGivesNull) {
  EXPECT_EQ(random_number(Integer()), Integer());
  EXPECT_EQ(random_number(Integer(0)), Integer());
  EXPECT_EQ(random_number(Integer(-5)), Integer());
}

TEST(RandomizeTest, SameSeedRepeatsItsSequence) {
  randomize(Integer(1234));
  std::vector<std::int16_t> first = draws(20, 9999);
  randomize(Integer(1234));
  EXPECT_EQ(draws(20, 9999), first);
  randomize(Integer(1235));
  EXPECT_NE(draws(20, 9999), first);
}

TEST(RandomizeTest, ZeroSeedsFromTheClockAnewEachTime) {
  RecordingGenerator generator;
  ScopedRandomGenerator installed(generator);
  randomize(Integer(0));
  randomize(Integer(0));
  randomize(Integer(42));
  randomize(Integer());  // null: nothing
  ASSERT_EQ(generator.seeds.size(), 3u);
  EXPECT_NE(generator.seeds[0], 0u);
  EXPECT_NE(generator.seeds[1], 0u);
  EXPECT_NE(generator.seeds[0], generator.seeds[1]);
  EXPECT_EQ(generator.seeds[2], 42u);
}

TEST(ScopedRandomGeneratorTest, DrawsFromTheInstalledGeneratorUntilTheScopeEnds) {
  randomize(Integer(99));
  std::vector<std::int16_t> expected = draws(5, 100);
  randomize(Integer(99));
  {
    RecordingGenerator generator;
    ScopedRandomGenerator installed(generator);
    EXPECT_EQ(random_number(Integer(9999)), Integer(9999));
    EXPECT_EQ(generator.bounds, std::vector<std::int32_t>{9999});
  }
  // The runtime's own generator is back, its sequence untouched by the scope.
  EXPECT_EQ(draws(5, 100), expected);
}

}  // namespace
}  // namespace runvex
