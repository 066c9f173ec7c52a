// runvex/errors.h: runtime errors and the failure that ends a chain of routines.
//
// A runtime error goes through one entry, `raise_runtime_error`, which asks
// the installed handler whether it handled the error. Handled: the caller goes on
// with its stated fallback. Not handled: `RoutineFailed` is thrown; it ends the
// running routine and its callers up to the event or dynamic call that started the
// chain, where the runtime catches it (`protected_call`). Any other C++ exception
// that a routine lets out (std::bad_alloc, say) ends the chain at the same point.
// Neither crosses a C boundary.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace runvex {

enum class RuntimeError : int {
  division_by_zero = 20501,
  null_object_reference = 20502,
  array_index_out_of_bounds = 20503,
  null_array_index = 20508,
  real_overflow = 20525,
  missing_parent = 20543,
};

// The error's text as the runtime reports it.
const char* describe(RuntimeError code);

// Thrown to end the running routine with failure. `code` is the runtime error that
// caused it, or 0 for a failed built-in operation or call.
class RoutineFailed : public std::runtime_error {
 public:
  explicit RoutineFailed(std::string what, int code = 0)
      : std::runtime_error(std::move(what)), code_(code) {}
  explicit RoutineFailed(RuntimeError code)
      : std::runtime_error(describe(code)), code_(static_cast<int>(code)) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Asked about every runtime error; answers true when it has handled the error.
using ErrorHandler = std::function<bool(RuntimeError)>;

// Installs the handler asked about this thread's runtime errors (everything runs
// on the user-interface thread); returns the handler it replaces.
ErrorHandler set_error_handler(ErrorHandler handler);

// The one entry for runtime errors: returns when the handler handled the error,
// otherwise throws RoutineFailed.
void raise_runtime_error(RuntimeError code);

// Installs a handler for the life of a scope.
class ScopedErrorHandler {
 public:
  explicit ScopedErrorHandler(ErrorHandler handler)
      : previous_(set_error_handler(std::move(handler))) {}
  ~ScopedErrorHandler() { set_error_handler(std::move(previous_)); }
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  ErrorHandler previous_;
};

// Runs `routine` as the start of a chain: a RoutineFailed or any other exception
// thrown inside ends the chain here. Returns false when the chain failed; `failure`
// receives its text and `code` its runtime error number (0 when it was none).
bool protected_call(const std::function<void()>& routine, std::string* failure = nullptr,
                    int* code = nullptr);

}  // namespace runvex
