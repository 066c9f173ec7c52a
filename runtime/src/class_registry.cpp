// Class registry and the choice of function that a dynamic call reaches.
#include "runvex/class_registry.h"

#include <algorithm>

#include "runvex/ascii_case.h"

namespace runvex {

// Names of classes and functions compare without regard to ASCII case, so "Foo" and "FOO" are the
// same class.
bool same_name(std::string_view a, std::string_view b) { return ascii::equal_ignoring_case(a, b); }

namespace {

// Counts as numeric only for the five listed types; `accepts` uses it to let any numeric argument
// reach any numeric parameter.
bool is_numeric(ValueType t) {
  switch (t) {
    case ValueType::integer:
    case ValueType::uint:
    case ValueType::long_:
    case ValueType::ulong:
    case ValueType::double_:
      return true;
    default:
      return false;
  }
}

// The caller must pass a function with as many parameters as arguments. A parameter typed `empty`
// takes any argument, and every other parameter needs the identical type.
bool matches_exactly(const FunctionInfo& f, std::span<const Value> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    ValueType want = f.parameters[i].type;
    if (want != ValueType::empty && want != args[i].type()) return false;
  }
  return true;
}

bool accepts(const FunctionInfo& f, std::span<const Value> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    ValueType want = f.parameters[i].type;
    ValueType have = args[i].type();
    // Here an argument of type `empty` passes any parameter too, unlike in `matches_exactly`.
    if (want == ValueType::empty || want == have || have == ValueType::empty) continue;
    if (is_numeric(want) && is_numeric(have)) continue;
    return false;
  }
  return true;
}

}  // namespace

// Tries three passes over the same-name, same-count candidates, in declaration order. The first
// exact match wins, then a lone candidate wins whatever its types, then the first that accepts.
// For example, with f(integer) and f(double) and a long argument, nothing matches exactly, so
// f(integer) is chosen because it comes first.
const FunctionInfo* ClassInfo::find_function(std::string_view function_name,
                                             std::span<const Value> arguments) const {
  std::vector<const FunctionInfo*> candidates;
  for (const FunctionInfo& f : functions) {
    if (same_name(f.name, function_name) && f.parameters.size() == arguments.size()) {
      candidates.push_back(&f);
    }
  }
  for (const FunctionInfo* f : candidates) {
    if (matches_exactly(*f, arguments)) return f;
  }
  if (candidates.size() == 1) return candidates.front();
  for (const FunctionInfo* f : candidates) {
    if (accepts(*f, arguments)) return f;
  }
  return nullptr;
}

// A class whose name is already present, in any case, takes the old entry's place, so its position
// in the list stays the same.
void ClassRegistry::add(ClassInfo info) {
  for (ClassInfo& existing : classes_) {
    if (same_name(existing.name, info.name)) {
      existing = std::move(info);
      return;
    }
  }
  classes_.push_back(std::move(info));
}

// Returns the first class with that name, or null.
const ClassInfo* ClassRegistry::find(std::string_view name) const {
  for (const ClassInfo& info : classes_) {
    if (same_name(info.name, name)) return &info;
  }
  return nullptr;
}

}  // namespace runvex
