// ScopedTimeZone: the process's time zone (TZ) set for the life of a scope.
#pragma once

#include <time.h>

#include <optional>

#include "runvex/testing/scoped_environment.h"

namespace runvex::testing {

// Sets TZ and makes the C library read it, and the old zone again when the scope ends.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : variable_(std::in_place, "TZ", zone) { ::tzset(); }
  ~ScopedTimeZone() {
    variable_.reset();
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnvironment> variable_;
};

}  // namespace runvex::testing
