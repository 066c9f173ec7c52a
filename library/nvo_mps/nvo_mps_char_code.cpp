// nvo_mps: the code of one character, its first UTF-16 unit through the operating
// system's text conversion.
#include "winapi/kernel32.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "nvo_mps/nvo_mps.h"
#include "runvex/arithmetic.h"
#include "runvex/text.h"

namespace morvane {

runvex::Integer nvo_mps::of_char_code(runvex::String ch) {
  if (!ch) return std::nullopt;
  // Only the first character goes to the conversion: its units fit the two that the
  // buffer holds, and a longer text cannot make it write more.
  return char_code(*runvex::string_left_chars(ch, 1));
}

runvex::Integer nvo_mps::char_code(std::string_view character) {
  // At most four bytes: the string keeps them in place, with no allocation.
  const runvex::String first(std::in_place, character);
  const auto bytes = static_cast<std::int32_t>(first->size());
  runvex::Long buffer = 0;
  // Code page 0: the runtime's own text encoding.
  winapi::MultiByteToWideChar(winapi::CP_ACP, 0, first, bytes, buffer, 2 * bytes);
  // The first unit, from the buffer's low 16 bits, as a signed 16-bit number.
  return runvex::truncate_to<std::int16_t>(static_cast<double>(buffer.value_or(0)));
}

}  // namespace morvane
