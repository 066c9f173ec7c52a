// nvo_dnum: 32-bit AND, OR and XOR for a script language without bitwise operators,
// worked out on strings of the digits "0" and "1".
#pragma once

#include <cstdint>
#include <string_view>

#include "nvo_dnum/digit_strings.h"
#include "runvex/object.h"
#include "runvex/types.h"

namespace morvane {

// Instances hold no data; every function depends on its arguments alone, and a null
// argument gives a null result. Two working forms carry a negative value: the
// complement form (two's complement over the whole length) and the magnitude form
// ("1111" and the magnitude); `of_bin_negate` turns either into the other.
class nvo_dnum : public runvex::Object {
 public:
  std::string_view class_name() const override { return "nvo_dnum"; }

  // Digits of the value, most significant first, without leading zeros ("0" for 0).
  runvex::String of_ulong_to_bin(runvex::ULong value);
  // As above, a negative value as "-" and the digits of its magnitude.
  runvex::String of_long_to_bin(runvex::Long value);
  // The value of the digits modulo 2^32; 4294967295 when a character is not a digit.
  runvex::ULong of_bin_to_ulong(runvex::String digits);
  // The same 32 bits as a signed value; -1 when a character is not a digit.
  runvex::Long of_bin_to_long(runvex::String digits);
  // "0" becomes "1"; every other character becomes "0".
  runvex::String of_bin_not(runvex::String digits);
  // The other working form of a negative value; a "0000" start comes back unchanged.
  runvex::String of_bin_negate(runvex::String working_form);

  runvex::Long of_and(runvex::Long a, runvex::Long b);
  runvex::Long of_or(runvex::Long a, runvex::Long b);
  runvex::Long of_xor(runvex::Long a, runvex::Long b);

  // The same conversions for C++ callers in the library, on digit strings of the
  // class's own making, written into a stack buffer rather than a new string.
  void long_to_bin(std::int32_t value, digit_strings::Buffer& out) const;
  // `digits` holds at most digit_strings::kCapacity characters.
  void bin_not(std::string_view digits, digit_strings::Buffer& out) const;
  std::int32_t bin_to_long(std::string_view digits) const;
};

}  // namespace morvane
