// runvex/decimal.h: the script's `decimal`, a number kept exactly in base ten.
//
// A decimal holds up to 28 significant digits with no binary rounding: "0.1" is one
// tenth, not the double nearest to it. Its magnitude stays below 10^28. The number
// itself is Boost.Multiprecision's; this wrapper keeps Boost's headers out of every
// file that merely passes a decimal along.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runvex/types.h"

namespace runvex {

class DecimalNumber {
 public:
  static constexpr int max_digits = 28;

  DecimalNumber();  // zero
  explicit DecimalNumber(std::int64_t whole);

  // The number the text writes: an optional sign, digits with an optional point and
  // an optional exponent ("-12.50", ".5", "1e3"). Digits past the 28th are rounded.
  // Nothing for any other text (spaces included), and for a magnitude of 10^28 or
  // more.
  static std::optional<DecimalNumber> from_text(std::string_view text);

  // The shortest text that reads back to the same number: "12.5", "-3", "1e-05".
  std::string text() const;

  // The double nearest to the number.
  double to_double() const;

  // The whole part, truncated toward zero, modulo 2^32: what a whole number of the
  // script's widths keeps of it once wrapped to its own width.
  std::uint32_t whole_part_modulo_2_32() const;

  friend bool operator==(const DecimalNumber& a, const DecimalNumber& b);

 private:
  struct Number;
  explicit DecimalNumber(std::shared_ptr<const Number> number);

  // Never null; shared, since a number never changes once made.
  std::shared_ptr<const Number> number_;
};

// The script's conversions between decimals and text; null gives null. A text that
// is not a decimal number (see `from_text`) ends the routine with failure.
Decimal to_decimal(const String& text);
String to_string(const Decimal& value);

}  // namespace runvex
