// Decimals over Boost.Multiprecision's base-ten floating numbers.
#include "runvex/decimal.h"

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <stdexcept>

#include "runvex/errors.h"

namespace runvex {

namespace mp = boost::multiprecision;

namespace {
// Boost keeps guard digits beyond the 28 asked for; `from_text` rounds them away so
// that equal texts give equal numbers.
using BoostDecimal = mp::number<mp::cpp_dec_float<DecimalNumber::max_digits>, mp::et_off>;
}  // namespace

struct DecimalNumber::Number {
  BoostDecimal value;
};

namespace {

// An optional sign, digits with an optional point (at least one digit), and an
// optional exponent. Boost's reader alone takes some malformed text for a number
// ("e5" as 0, "--1" as something else again), so only this form reaches it.
bool is_number_text(std::string_view text) {
  std::size_t at = 0;
  auto skip_sign = [&] {
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  };
  auto skip_digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  skip_sign();
  std::size_t digits = skip_digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += skip_digits();
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    skip_sign();
    if (skip_digits() == 0) return false;
  }
  return at == text.size();
}

}  // namespace

DecimalNumber::DecimalNumber() {
  static const auto zero = std::make_shared<const Number>();
  number_ = zero;
}

DecimalNumber::DecimalNumber(std::int64_t whole)
    : number_(std::make_shared<const Number>(Number{BoostDecimal(whole)})) {}

DecimalNumber::DecimalNumber(std::shared_ptr<const Number> number) : number_(std::move(number)) {}

std::optional<DecimalNumber> DecimalNumber::from_text(std::string_view text) {
  if (!is_number_text(text)) return std::nullopt;
  BoostDecimal parsed;
  try {
    parsed = BoostDecimal(std::string(text));
    // Round to the digits a decimal keeps: scientific text with one digit before the
    // point and the rest after it.
    parsed = BoostDecimal(parsed.str(max_digits - 1, std::ios_base::scientific));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  static const BoostDecimal limit("1e28");
  if (!(mp::abs(parsed) < limit)) return std::nullopt;
  return DecimalNumber(std::make_shared<const Number>(Number{std::move(parsed)}));
}

std::string DecimalNumber::text() const { return number_->value.str(); }

double DecimalNumber::to_double() const {
  // The text holds every digit, and reading text gives the nearest double.
  const std::string digits = text();
  double result = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), result);
  return result;
}

std::uint32_t DecimalNumber::whole_part_modulo_2_32() const {
  const mp::cpp_int modulus = mp::cpp_int(1) << 32;
  mp::cpp_int whole = number_->value.convert_to<mp::cpp_int>() % modulus;
  if (whole < 0) whole += modulus;
  return whole.convert_to<std::uint32_t>();
}

bool operator==(const DecimalNumber& a, const DecimalNumber& b) {
  return a.number_->value == b.number_->value;
}

Decimal to_decimal(const String& text) {
  if (!text) return std::nullopt;
  std::optional<DecimalNumber> number = DecimalNumber::from_text(*text);
  if (!number) throw RoutineFailed("Not a decimal number: \"" + *text + "\"");
  return number;
}

String to_string(const Decimal& value) {
  if (!value) return std::nullopt;
  return value->text();
}

}  // namespace runvex
