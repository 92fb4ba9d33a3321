// How formula values turn into one another where an operation needs a
// kind, and how two of them compare: the rules both Excel and LibreOffice
// follow (where they differ, Excel's: a Boolean is not a number).
#pragma once

#include <optional>
#include <string>

#include "engine/formula/formula_value.h"

namespace vers::engine::formula {

// Each conversion gives nothing when it succeeds and the failure to pass on
// when it does not (the value's own error, or #VALUE!).

// A number: an empty cell is 0, a Boolean 1 or 0, a text the number it
// reads as ("12", " 3.5 ").
std::optional<FormulaValue> to_number(const FormulaValue& v, double& out);

// A text: an empty cell is "", a number in General format, a Boolean
// "TRUE" or "FALSE".
std::optional<FormulaValue> to_text(const FormulaValue& v, std::string& out);

// A truth value: a number is true when not 0, an empty cell false, a text
// "TRUE"/"FALSE" (any case) or one that reads as a number.
std::optional<FormulaValue> to_boolean(const FormulaValue& v, bool& out);

// A finite number as a result; #NUM! for an overflow or a value that is
// not a number.
FormulaValue number_result(double v);

// base^exponent as the spreadsheet computes it: 0^0 and a negative base
// under a fractional exponent are #NUM!, 0 under a negative one #DIV/0!.
FormulaValue power(double base, double exponent);

// The order of two values that are not failures, as the comparison
// operators see it: negative, zero or positive. Numbers compare
// approximately (approx_equal), texts ignoring case; an empty cell is 0, ""
// or FALSE as the other side needs; otherwise numbers < texts < Booleans.
int compare_for_operator(const FormulaValue& a, const FormulaValue& b);

}  // namespace vers::engine::formula
