// ScopedCallTable: another table of replaceable calls in use for the life of a scope, so
// that a test can make a call of the system or of a library fail on a sound machine.
#pragma once

#include <functional>
#include <utility>

namespace runvex::testing {

// `Table` is a struct of calls; `current()` is the table in use, `real()` the real calls.
// Puts a table in use and the previous one back when the scope ends. Not thread-safe: no
// other thread may make a call of the table meanwhile.
template <class Table, Table& (*current)(), Table (*real)()>
class ScopedCallTable {
 public:
  explicit ScopedCallTable(Table calls) : previous_(std::exchange(current(), std::move(calls))) {}
  // The real calls with `change` made to them.
  explicit ScopedCallTable(const std::function<void(Table&)>& change)
      : ScopedCallTable(changed(change)) {}
  ~ScopedCallTable() { current() = std::move(previous_); }
  ScopedCallTable(const ScopedCallTable&) = delete;
  ScopedCallTable& operator=(const ScopedCallTable&) = delete;

 private:
  static Table changed(const std::function<void(Table&)>& change) {
    Table calls = real();
    change(calls);
    return calls;
  }

  Table previous_;
};

}  // namespace runvex::testing
