// runvex/ascii_case.h: letter case as Windows ignores it in names (of files, ini
// sections and keys, registry keys, classes, servers): A-Z and a-z alike, every other
// byte as it is, so the bytes of a UTF-8 character never change.
#pragma once

#include <algorithm>
#include <string_view>

namespace runvex::ascii {

constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return to_lower(x) == to_lower(y); });
}

}  // namespace runvex::ascii
