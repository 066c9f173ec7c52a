// format_value: digit placeholders "0" and "#" with an optional decimal point.
#include "runvex/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "runvex/text.h"

namespace runvex {

namespace {

struct Placeholders {
  std::string_view whole;     // before the point
  std::string_view decimals;  // after it
};

bool is_placeholder(char c) { return c == '0' || c == '#'; }

// The placeholders of a format of the supported shape, or nothing.
std::optional<Placeholders> parse(std::string_view format) {
  std::size_t point = format.find('.');
  Placeholders p{format.substr(0, point),
                 point == std::string_view::npos ? std::string_view() : format.substr(point + 1)};
  if (p.whole.empty() && p.decimals.empty()) return std::nullopt;
  for (std::string_view part : {p.whole, p.decimals}) {
    for (char c : part) {
      if (!is_placeholder(c)) return std::nullopt;
    }
  }
  return p;
}

// `digits` holds the magnitude's whole digits, `fraction` exactly as many decimal
// digits as the format has placeholders.
std::string lay_out(const Placeholders& p, bool negative, std::string digits,
                    std::string fraction) {
  std::size_t first = digits.find_first_not_of('0');
  digits.erase(0, first == std::string::npos ? digits.size() : first);
  std::size_t zeros = 0;
  for (char c : p.whole) zeros += c == '0';
  if (digits.size() < zeros) digits.insert(0, zeros - digits.size(), '0');

  std::size_t keep = fraction.size();
  while (keep > 0 && p.decimals[keep - 1] == '#' && fraction[keep - 1] == '0') --keep;
  fraction.resize(keep);

  bool nonzero = digits.find_first_not_of('0') != std::string::npos ||
                 fraction.find_first_not_of('0') != std::string::npos;
  std::string text = negative && nonzero ? "-" : "";
  text += digits;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace

String format_value(const Long& number, const String& format) {
  if (!number || !format) return std::nullopt;
  std::optional<Placeholders> p = parse(*format);
  if (!p) return to_string(number);
  std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(*number));
  return lay_out(*p, *number < 0, detail::decimal_text(magnitude),
                 std::string(p->decimals.size(), '0'));
}

String format_value(const Double& number, const String& format) {
  if (!number || !format) return std::nullopt;
  std::optional<Placeholders> p = parse(*format);
  if (!p || !std::isfinite(*number)) return to_string(number);
  const int decimals = static_cast<int>(p->decimals.size());
  // Half away from zero at the last placeholder, then the exact decimal digits.
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(std::fabs(*number) * scale);
  if (!std::isfinite(rounded)) return to_string(number);
  char buffer[400];  // a finite double has at most 309 whole digits
  std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
  std::string all(buffer, written.ptr);
  if (all.size() <= static_cast<std::size_t>(decimals)) {
    all.insert(0, static_cast<std::size_t>(decimals) + 1 - all.size(), '0');
  }
  std::size_t split = all.size() - static_cast<std::size_t>(decimals);
  return lay_out(*p, *number < 0, all.substr(0, split), all.substr(split));
}

String format_value(const Integer& number, const String& format) {
  if (!number) return std::nullopt;
  return format_value(Long(*number), format);
}

}  // namespace runvex
