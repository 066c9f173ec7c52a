// runvex/random.h: the script's random numbers, `randomize` and `random_number`,
// and the seam through which tests choose what they draw.
//
// One generator serves the thread's script (everything runs on the user-interface
// thread). A seed of 0 asks for a fresh seed from the clock, so two programs, or two
// openings of one dialog, do not draw the same numbers; any other seed repeats its
// sequence.
#pragma once

#include <cstdint>

#include "runvex/types.h"

namespace runvex {

// The source of the numbers. The runtime's own is a Mersenne twister.
class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;
  // Restarts the sequence; `seed` is never 0 (randomize replaces 0 by a clock seed).
  virtual void seed(std::uint32_t seed) = 0;
  // A whole number from 1 to `upper` inclusive; `upper` is at least 1.
  virtual std::int32_t draw(std::int32_t upper) = 0;
};

// `randomize`: seeds the generator; 0 seeds from the clock. Null does nothing.
void randomize(Integer seed);

// `random_number`: a whole number from 1 to `upper`. Null for a null bound, or for a
// bound below 1, which has no number to draw.
Integer random_number(Integer upper);

// Makes `generator` the one that randomize and random_number use, for the life of a
// scope (tests: a generator that draws chosen numbers).
class ScopedRandomGenerator {
 public:
  explicit ScopedRandomGenerator(RandomGenerator& generator);
  ~ScopedRandomGenerator();
  ScopedRandomGenerator(const ScopedRandomGenerator&) = delete;
  ScopedRandomGenerator& operator=(const ScopedRandomGenerator&) = delete;

 private:
  RandomGenerator* previous_;
};

}  // namespace runvex
