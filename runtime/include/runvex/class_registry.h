// runvex/class_registry.h: what the runtime knows of a class for dynamic use: its
// name, how to make one, and its functions with their argument and result types.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runvex/object.h"
#include "runvex/value.h"

namespace runvex {

struct Parameter {
  ValueType type = ValueType::empty;  // Empty: any type
  bool by_reference = false;
};

struct FunctionInfo {
  std::string name;
  std::vector<Parameter> parameters;
  ValueType result = ValueType::empty;  // Empty: no result
  // Runs the function; by-reference arguments are written back into `arguments`.
  std::function<Value(Object& self, std::span<Value> arguments)> invoke;
};

struct ClassInfo {
  std::string name;
  // Makes an object: its ancestors' and instance variables' creation. The runtime
  // fires its `constructor` event.
  std::function<Ref<Object>()> factory;
  std::vector<FunctionInfo> functions;

  // The function that a call by this name with these arguments reaches: among the
  // functions of that name and argument count, the one whose parameter types match
  // the arguments' types exactly, else the only one, else the first whose numeric
  // parameters accept numeric arguments. Names compare without regard to case.
  const FunctionInfo* find_function(std::string_view function_name,
                                    std::span<const Value> arguments) const;
};

// Classes by name, without regard to case.
class ClassRegistry {
 public:
  // Adds a class, replacing one of the same name.
  void add(ClassInfo info);
  const ClassInfo* find(std::string_view name) const;
  void clear() { classes_.clear(); }

 private:
  std::vector<ClassInfo> classes_;
};

// Names as the script compares them: ASCII letters without regard to case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace runvex
