// Walks a text's characters in order, each exactly as string_mid_chars(text, i, 1)
// gives it, without scanning the text from its start again for every character.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "runvex/text.h"
#include "runvex/types.h"

namespace morvane {

// Characters are cut from a section of the text through a window of the section, so
// each cut skips over a short string only. Sections and windows begin and end on
// character boundaries of the whole text, so every character comes out with the
// same bytes as when cut from the whole text. In a window of ASCII bytes every byte
// is a character, so its characters are taken straight from it.
class CharacterWalk {
 public:
  // `text` must outlive the walk.
  explicit CharacterWalk(const runvex::String& text) : text_(text) {}

  // The next character, valid until the following call; "" past the end.
  std::string_view next() {
    const std::int32_t in_section = offset_ % kSectionChars;
    if (in_section == 0) section_ = runvex::string_mid_chars(text_, offset_ + 1, kSectionChars);
    const std::int32_t in_window = in_section % kWindowChars;
    if (in_window == 0) {
      window_ = runvex::string_mid_chars(section_, in_section + 1, kWindowChars);
      window_ascii_ = std::all_of(window_->begin(), window_->end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    ++offset_;
    if (window_ascii_) {
      return std::string_view(*window_).substr(static_cast<std::size_t>(in_window), 1);
    }
    character_ = runvex::string_mid_chars(window_, in_window + 1, 1);
    return *character_;
  }

 private:
  static constexpr std::int32_t kSectionChars = 4096;
  static constexpr std::int32_t kWindowChars = 64;

  const runvex::String& text_;
  runvex::String section_;
  runvex::String window_;
  bool window_ascii_ = false;
  runvex::String character_;  // the last character cut from a window that is not ASCII
  std::int32_t offset_ = 0;   // characters handed out so far
};

}  // namespace morvane
