// runvex/utf8.h: reading UTF-8 text one character at a time, as the runtime counts
// characters (runvex/text.h). Every layer that walks text by characters reads it here,
// so all of them agree on where a character ends.
//
// A well-formed sequence is one character. A byte that starts none (a stray
// continuation byte, an overlong form, a surrogate, a code past U+10FFFF, a sequence
// cut off) is one character on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace runvex::utf8 {

// A well-formed sequence: its code point and its length in bytes (1 to 4).
struct Sequence {
  char32_t code;
  std::size_t width;
};

// The well-formed sequence that starts at text[at] (at < text.size()); nothing when
// that byte starts none.
constexpr std::optional<Sequence> decode(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return Sequence{lead, 1};
  std::size_t width = 0;
  char32_t code = 0;
  // The range of the second byte rules out overlong forms (after E0 and F0),
  // surrogates (after ED) and codes past U+10FFFF (after F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;  // a continuation byte, C0 and C1 (overlong only), F5..FF
  }
  if (text.size() - at < width) return std::nullopt;
  if (byte(1) < low || byte(1) > high) return std::nullopt;
  for (std::size_t i = 1; i < width; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;  // not a continuation byte
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  return Sequence{code, width};
}

// Bytes in the character that starts at text[at] (at < text.size()): the width of a
// well-formed sequence, or 1.
constexpr std::size_t character_width(std::string_view text, std::size_t at) {
  const std::optional<Sequence> sequence = decode(text, at);
  return sequence ? sequence->width : 1;
}

}  // namespace runvex::utf8
