// Runtime error texts and the protected-call point that ends a failed chain.
#include "runvex/errors.h"

#include <cxxabi.h>

#include <exception>

namespace runvex {

// An enumerator with no case here gets the generic "Runtime error".
const char* describe(RuntimeError code) {
  switch (code) {
    case RuntimeError::division_by_zero:
      return "Division by zero";
    case RuntimeError::null_object_reference:
      return "Null object reference";
    case RuntimeError::array_index_out_of_bounds:
      return "Array boundary exceeded";
    case RuntimeError::null_array_index:
      return "Null array index";
    case RuntimeError::real_overflow:
      return "Real overflow";
    case RuntimeError::missing_parent:
      return "Missing parent";
  }
  return "Runtime error";
}

namespace {
// Each thread has its own handler, so setting one on a thread leaves the others unchanged.
thread_local ErrorHandler current_handler;
}

// Gives back the previous handler so that the caller can restore it afterwards.
ErrorHandler set_error_handler(ErrorHandler handler) {
  ErrorHandler previous = std::move(current_handler);
  current_handler = std::move(handler);
  return previous;
}

void raise_runtime_error(RuntimeError code) {
  // A handler that returns true absorbs the error, and the caller of this function carries on.
  // Otherwise, or with no handler, the error is thrown.
  if (current_handler && current_handler(code)) return;
  throw RoutineFailed(code);
}

// Returns true if the routine finishes normally. Otherwise it fills whichever out-parameters are
// non-null, with code 0 for anything but RoutineFailed. The forced-unwind catch must precede
// `catch (...)`, which would otherwise swallow it.
bool protected_call(const std::function<void()>& routine, std::string* failure, int* code) {
  auto failed = [&](const char* text, int number) {
    if (failure) *failure = text;
    if (code) *code = number;
    return false;
  };
  try {
    routine();
    return true;
  } catch (const RoutineFailed& e) {
    return failed(e.what(), e.code());
  } catch (abi::__forced_unwind&) {
    throw;  // a cancelled thread must finish unwinding
  } catch (const std::bad_alloc&) {
    return failed("Out of memory", 0);
  } catch (const std::exception& e) {
    return failed(e.what(), 0);
  } catch (...) {
    return failed("Routine ended by an unknown exception", 0);
  }
}

}  // namespace runvex
