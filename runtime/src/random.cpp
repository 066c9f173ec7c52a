// The runtime's random numbers: a Mersenne twister, the clock seed, and the
// generator that tests may put in its place.
#include "runvex/random.h"

#include <chrono>
#include <random>

namespace runvex {

namespace {

class TwisterGenerator : public RandomGenerator {
 public:
  void seed(std::uint32_t seed) override { engine_.seed(seed); }
  std::int32_t draw(std::int32_t upper) override {
    return std::uniform_int_distribution<std::int32_t>(1, upper)(engine_);
  }

 private:
  std::mt19937 engine_;
};

RandomGenerator*& installed_generator() {
  thread_local TwisterGenerator own;
  thread_local RandomGenerator* installed = &own;
  return installed;
}

// A seed that differs at every call: the clock in nanoseconds, mixed with a count
// so two calls within one clock tick still differ.
std::uint32_t clock_seed() {
  thread_local std::uint64_t calls = 0;
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::uint64_t ticks =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  std::seed_seq mix{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                    static_cast<std::uint32_t>(++calls)};
  std::uint32_t seed = 0;
  mix.generate(&seed, &seed + 1);
  return seed == 0 ? 1 : seed;
}

}  // namespace

void randomize(Integer seed) {
  if (!seed) return;
  // The seed's 16 bits as the script holds them; a negative seed is a seed too.
  std::uint32_t bits = static_cast<std::uint16_t>(*seed);
  installed_generator()->seed(bits == 0 ? clock_seed() : bits);
}

Integer random_number(Integer upper) {
  if (!upper || *upper < 1) return std::nullopt;
  return static_cast<std::int16_t>(installed_generator()->draw(*upper));
}

ScopedRandomGenerator::ScopedRandomGenerator(RandomGenerator& generator)
    : previous_(installed_generator()) {
  installed_generator() = &generator;
}

ScopedRandomGenerator::~ScopedRandomGenerator() { installed_generator() = previous_; }

}  // namespace runvex
