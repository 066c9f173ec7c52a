// nvo_dnum: bitwise arithmetic on digit strings, every step a string operation or
// ordinary arithmetic. The steps themselves are in digit_strings.
#include "nvo_dnum/nvo_dnum.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "nvo_dnum/character_walk.h"
#include "runvex/text.h"

namespace morvane {

using runvex::Long;
using runvex::String;
using runvex::ULong;

namespace {

// A caller's text with every character as one byte: "0" and "1" as they are, any
// other character as "x", which no step takes for a digit. The steps look at
// nothing else, so they give the same result on either. ASCII text already is so.
std::string_view one_byte_per_character(const String& text, std::string& storage) {
  const std::string& bytes = *text;
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return bytes;
  }
  const std::int32_t length = runvex::string_length_chars(text).value_or(0);
  storage.clear();
  storage.reserve(static_cast<std::size_t>(length));
  CharacterWalk characters(text);
  for (std::int32_t i = 0; i < length; ++i) {
    const std::string_view ch = characters.next();
    storage += ch == "0" ? '0' : ch == "1" ? '1' : 'x';
  }
  return storage;
}

}  // namespace

String nvo_dnum::of_ulong_to_bin(ULong value) {
  if (!value) return std::nullopt;
  digit_strings::Buffer digits;
  digits.length = digit_strings::write_ulong(*value, digits.end());
  return std::string(digits.view());
}

String nvo_dnum::of_long_to_bin(Long value) {
  if (!value) return std::nullopt;
  digit_strings::Buffer digits;
  long_to_bin(*value, digits);
  return std::string(digits.view());
}

ULong nvo_dnum::of_bin_to_ulong(String digits) {
  if (!digits) return std::nullopt;
  std::string storage;
  return digit_strings::read(one_byte_per_character(digits, storage)).value_or(4294967295u);
}

Long nvo_dnum::of_bin_to_long(String digits) {
  if (!digits) return std::nullopt;
  std::string storage;
  return bin_to_long(one_byte_per_character(digits, storage));
}

String nvo_dnum::of_bin_not(String digits) {
  if (!digits) return std::nullopt;
  std::string storage;
  const std::string_view characters = one_byte_per_character(digits, storage);
  std::string result(characters.size(), '0');
  digit_strings::complement(characters, result.data());
  return result;
}

String nvo_dnum::of_bin_negate(String working_form) {
  if (!working_form) return std::nullopt;
  std::string storage;
  const std::string_view characters = one_byte_per_character(working_form, storage);
  // A value that is not negative comes back as it was, bytes and all.
  if (characters.substr(0, 4) == "0000") return working_form;
  // Four characters of room in front, which the negation may fill.
  std::string result = "    ";
  result.append(characters);
  const int length =
      digit_strings::negate(result.data() + result.size(), static_cast<int>(characters.size()));
  result.erase(0, result.size() - static_cast<std::size_t>(length));
  return result;
}

Long nvo_dnum::of_and(Long a, Long b) {
  if (!a || !b) return std::nullopt;
  return digit_strings::combine(*a, *b, digit_strings::DigitRule::both_one);
}

Long nvo_dnum::of_or(Long a, Long b) {
  if (!a || !b) return std::nullopt;
  return digit_strings::combine(*a, *b, digit_strings::DigitRule::any_one);
}

Long nvo_dnum::of_xor(Long a, Long b) {
  if (!a || !b) return std::nullopt;
  return digit_strings::combine(*a, *b, digit_strings::DigitRule::one_differs);
}

void nvo_dnum::long_to_bin(std::int32_t value, digit_strings::Buffer& out) const {
  out.length = digit_strings::write_long(value, out.end());
}

void nvo_dnum::bin_not(std::string_view digits, digit_strings::Buffer& out) const {
  digits = digits.substr(0, digit_strings::kCapacity);
  out.length = static_cast<int>(digits.size());
  digit_strings::complement(digits, out.end() - out.length);
}

std::int32_t nvo_dnum::bin_to_long(std::string_view digits) const {
  const std::optional<std::uint32_t> bits = digit_strings::read(digits);
  return bits ? static_cast<std::int32_t>(*bits) : -1;
}

}  // namespace morvane
