// ascii_text.h: the blanks of the runtime's own file formats (ini files, the registry
// store). Their names compare without regard to case: runvex/ascii_case.h.
#pragma once

#include <string_view>

namespace runvex::detail {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace runvex::detail
