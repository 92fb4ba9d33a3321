// ASCII letters without regard to case: function names, error texts and
// the letters of cell references are ASCII in every formula syntax.
#pragma once

#include <string_view>

namespace vers::engine::formula {

inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool equal_ascii_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace vers::engine::formula
