// runvex/array.h: the script's arrays, indexed from 1.
//
// An unbounded array grows when an element past its end is written; a bounded one
// keeps its size. A null index raises 20508; an index below 1, past a bounded
// array's end, or read past an unbounded array's end raises 20503. When the handler
// answers such an error as handled, the access lands on a scratch element, so the
// operation does nothing and the routine goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "runvex/errors.h"
#include "runvex/types.h"

namespace runvex {

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};

// A new element holds its type's initial value: 0 for numbers, "" for strings.
template <class T>
T initial_value() {
  if constexpr (is_optional<T>::value) {
    return T(typename T::value_type{});
  } else {
    return T{};
  }
}
}  // namespace detail

template <class T>
class Array {
 public:
  // An unbounded array, empty.
  Array() = default;
  explicit Array(std::vector<T> items) : items_(std::move(items)) {}

  // A bounded array of `size` elements (bounds 1 to size), each at its initial value.
  static Array bounded(std::int32_t size) {
    Array array(
        std::vector<T>(size > 0 ? static_cast<std::size_t>(size) : 0, detail::initial_value<T>()));
    array.bounded_ = true;
    return array;
  }

  // A bounded array holding exactly these elements.
  static Array bounded(std::vector<T> items) {
    Array array(std::move(items));
    array.bounded_ = true;
    return array;
  }

  bool is_bounded() const { return bounded_; }
  std::int32_t upper_bound() const { return static_cast<std::int32_t>(items_.size()); }
  const std::vector<T>& items() const { return items_; }
  std::vector<T>& items() { return items_; }

  // Reads an element.
  const T& get(Long index) const {
    if (auto slot = checked_index(index, false)) return items_[*slot];
    return scratch();
  }

  // The element for writing; an unbounded array grows to reach it.
  T& at(Long index) {
    if (auto slot = checked_index(index, true)) {
      if (*slot >= items_.size()) items_.resize(*slot + 1, detail::initial_value<T>());
      return items_[*slot];
    }
    return scratch();
  }

  void set(Long index, T value) { at(index) = std::move(value); }

  friend bool operator==(const Array& a, const Array& b) {
    return a.bounded_ == b.bounded_ && a.items_ == b.items_;
  }

 private:
  // The 0-based slot of a valid index; nullopt after a handled runtime error.
  std::optional<std::size_t> checked_index(Long index, bool writing) const {
    if (!index) {
      raise_runtime_error(RuntimeError::null_array_index);
      return std::nullopt;
    }
    bool past_end = *index > upper_bound();
    if (*index < 1 || (past_end && (bounded_ || !writing))) {
      raise_runtime_error(RuntimeError::array_index_out_of_bounds);
      return std::nullopt;
    }
    return static_cast<std::size_t>(*index - 1);
  }

  // Where an access lands after a handled error.
  static T& scratch() {
    static thread_local T element;
    element = detail::initial_value<T>();
    return element;
  }

  std::vector<T> items_;
  bool bounded_ = false;
};

}  // namespace runvex
