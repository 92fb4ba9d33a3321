// The conditions of SUMIF, COUNTIF and their kin, and MATCH's exact search:
// 5, "5", ">0", "<>apple", "a*", "" (an empty cell), "=" ... as Excel and
// LibreOffice read them (texts ignoring case, "*", "?" and "~" as wildcards).
#pragma once

#include <string>
#include <string_view>

#include "engine/formula/formula_value.h"

namespace vers::engine::formula {

class Criterion {
 public:
  // The condition a criterion argument's value states.
  explicit Criterion(const FormulaValue& value);

  // True when the cell's value meets the condition.
  bool matches(const FormulaValue& cell) const;

  // True when an empty cell meets it: cells outside the used area count.
  bool matches_empty() const { return matches(FormulaValue()); }

 private:
  enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
  Compare compare_ = Compare::Equal;
  FormulaValue operand_;   // a number, a Boolean, an error, a text, or Empty ("" and "=")
  bool written_operator_ = false;
  // A criterion written as text ("5", "=12") also meets a cell holding that
  // very text.
  std::string written_;
};

// True when text matches the pattern, ignoring case: "*" is any run of
// characters, "?" any one, "~" makes the next one plain.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace vers::engine::formula
