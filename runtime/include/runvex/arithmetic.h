// runvex/arithmetic.h: arithmetic as the script does it.
//
// Sums, differences, products and negations of whole numbers wrap modulo 2^N of
// their width and never raise an error. The work is done on unsigned values wide
// enough not to promote to int, so no signed overflow (undefined behaviour) occurs.
// A double stored into a whole number is truncated toward zero and then wrapped.
// Real division and multiplication are the ones that raise runtime errors: 20501 for
// a zero divisor, 20525 for a result that is not a finite number.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "runvex/errors.h"
#include "runvex/types.h"

namespace runvex {

namespace detail {
// Unsigned type at least as wide as unsigned int, so that arithmetic on it never
// promotes to a signed type.
template <std::integral T>
using wide_unsigned_t =
    std::conditional_t<(sizeof(T) < sizeof(unsigned)), unsigned, std::make_unsigned_t<T>>;
}  // namespace detail

template <std::integral T>
constexpr T wrap_add(T a, T b) {
  using U = detail::wide_unsigned_t<T>;
  return static_cast<T>(
      static_cast<std::make_unsigned_t<T>>(static_cast<U>(a) + static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrap_sub(T a, T b) {
  using U = detail::wide_unsigned_t<T>;
  return static_cast<T>(
      static_cast<std::make_unsigned_t<T>>(static_cast<U>(a) - static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrap_mul(T a, T b) {
  using U = detail::wide_unsigned_t<T>;
  return static_cast<T>(
      static_cast<std::make_unsigned_t<T>>(static_cast<U>(a) * static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrap_neg(T a) {
  return wrap_sub(T{0}, a);
}

// Null in, null out: the script's rule for every operator.
template <std::integral T>
constexpr std::optional<T> add(std::optional<T> a, std::optional<T> b) {
  if (!a || !b) return std::nullopt;
  return wrap_add(*a, *b);
}
template <std::integral T>
constexpr std::optional<T> sub(std::optional<T> a, std::optional<T> b) {
  if (!a || !b) return std::nullopt;
  return wrap_sub(*a, *b);
}
template <std::integral T>
constexpr std::optional<T> mul(std::optional<T> a, std::optional<T> b) {
  if (!a || !b) return std::nullopt;
  return wrap_mul(*a, *b);
}

// The script's real division and multiplication. A zero divisor raises 20501, a
// result that is not a finite number (overflow, or a non-finite operand) raises 20525;
// where the handler handled it, the operation gives 0. Null in, null out.
inline Double real_divide(Double dividend, Double divisor) {
  if (!dividend || !divisor) return std::nullopt;
  if (*divisor == 0.0) {
    raise_runtime_error(RuntimeError::division_by_zero);
    return 0.0;
  }
  const double quotient = *dividend / *divisor;
  if (!std::isfinite(quotient)) {
    raise_runtime_error(RuntimeError::real_overflow);
    return 0.0;
  }
  return quotient;
}

inline Double real_multiply(Double a, Double b) {
  if (!a || !b) return std::nullopt;
  const double product = *a * *b;
  if (!std::isfinite(product)) {
    raise_runtime_error(RuntimeError::real_overflow);
    return 0.0;
  }
  return product;
}

// A double stored into a whole number of type T: truncated toward zero, then
// wrapped modulo 2^N. NaN and infinities have no whole part and give 0.
template <std::integral T>
T truncate_to(double value) {
  if (!std::isfinite(value)) return 0;
  static_assert(sizeof(T) <= 4, "the script's whole numbers are at most 32 bits");
  constexpr double modulus =
      static_cast<double>(std::numeric_limits<std::make_unsigned_t<T>>::max()) + 1.0;
  double whole = std::fmod(std::trunc(value), modulus);  // exact, |whole| < modulus
  if (whole < 0) whole += modulus;
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<std::uint64_t>(whole)));
}

template <std::integral T>
std::optional<T> truncate_to(Double value) {
  if (!value) return std::nullopt;
  return truncate_to<T>(*value);
}

// The script's `integer_part`: the whole part of a double as an `integer`.
inline Integer integer_part(Double value) { return truncate_to<std::int16_t>(value); }

// The script's `to_long`: truncated toward zero, taken modulo 2^32.
inline Long to_long(Double value) { return truncate_to<std::int32_t>(value); }

}  // namespace runvex
