#include "engine/formula/text_case.h"

#include "engine/case_fold.h"
#include "engine/codepage.h"

namespace vers::engine::formula {
namespace {

// The capital whose lower case is c: the engine knows lower cases only, and
// in the alphabets it knows a capital stands 0x20 (a, а), 0x50 (ё) or 1
// (the paired Cyrillic letters) before its small letter.
char32_t upper_code_point(char32_t c) {
  if (fold_code_point(c) != c) return c;  // a capital already
  for (char32_t distance : {char32_t(0x20), char32_t(0x50), char32_t(1)})
    if (c >= distance && fold_code_point(c - distance) == c) return c - distance;
  return c;
}

}  // namespace

std::string to_upper_case(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) append_utf8(out, upper_code_point(next_code_point(utf8, pos)));
  return out;
}

std::string to_lower_case(std::string_view utf8) { return fold_case(utf8); }

}  // namespace vers::engine::formula
