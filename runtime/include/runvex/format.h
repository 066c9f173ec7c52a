// runvex/format.h: `format_value`, a number as text by a format of digit
// placeholders, such as "0000" for a code of four digits with leading zeros.
//
// A format is placeholders with an optional decimal point: "0" is a digit that is
// always shown, "#" a digit shown only when it is significant ("0000", "#0.00",
// "0.##"). The number is rounded half away from zero to as many decimals as the
// format has placeholders after the point; trailing decimal zeros that stand on "#"
// are dropped, and the point with them when no decimal is left. The whole part
// shows all its digits however few placeholders it has, and at least as many as its
// "0" placeholders, padded with leading zeros. A negative number that does not
// round to zero takes a "-" in front.
//
// A null number or format gives null. A format that is not of this shape gives the
// number's plain decimal text (to_string).
#pragma once

#include <type_traits>

#include "runvex/types.h"

namespace runvex {

String format_value(const Long& number, const String& format);
String format_value(const Double& number, const String& format);
String format_value(const Integer& number, const String& format);

// A plain C++ number converts to each nullable type above equally well; this takes
// it as it is, so such calls are not ambiguous.
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
String format_value(T number, const String& format) {
  if constexpr (std::is_floating_point_v<T>) {
    return format_value(Double(static_cast<double>(number)), format);
  } else {
    return format_value(Long(static_cast<std::int32_t>(number)), format);
  }
}

}  // namespace runvex
