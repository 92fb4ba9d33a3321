// ISBLANK, ISNUMBER, ISTEXT, ISLOGICAL, ISNONTEXT, ISERROR, ISERR, ISNA, N,
// NA. A value vers could not compute stays so: ISERROR cannot tell whether
// the spreadsheet's value is an error.
#include <array>

#include "engine/formula/function_table.h"

namespace vers::engine::formula {
namespace {

// Error values are not held back: the test sees them, so ISERROR(#N/A) is TRUE. Only "not
// computed" passes through unanswered, so no IS function guesses about a value vers lacks.
template <bool (*test)(const FormulaValue&)>
Operand run_is(Call& call) {
  const FormulaValue v = call.value(0);
  if (v.is_not_computed()) return v;
  return FormulaValue::boolean(test(v));
}

bool is_blank(const FormulaValue& v) { return v.is_empty(); }
bool is_number(const FormulaValue& v) { return v.is_number(); }
bool is_text(const FormulaValue& v) { return v.is_text(); }
bool is_logical(const FormulaValue& v) { return v.is_boolean(); }
bool is_non_text(const FormulaValue& v) { return !v.is_text(); }
bool is_error(const FormulaValue& v) { return v.is_error(); }
// TRUE for every error code except NotAvailable; is_na below is its exact complement among errors.
bool is_err(const FormulaValue& v) { return v.is_error() && v.as_error() != ErrorCode::NotAvailable; }
bool is_na(const FormulaValue& v) { return v.is_error() && v.as_error() == ErrorCode::NotAvailable; }

// Errors and "not computed" (is_failure) and numbers come back unchanged. TRUE gives 1, FALSE
// gives 0, and text or empty gives 0: N("5") is 0, not 5.
Operand run_n(Call& call) {
  const FormulaValue v = call.value(0);
  if (v.is_failure() || v.is_number()) return v;
  if (v.is_boolean()) return FormulaValue::number(v.as_boolean() ? 1 : 0);
  return FormulaValue::number(0);
}

Operand run_na(Call&) { return FormulaValue::error(ErrorCode::NotAvailable); }

// The IS functions and N are marked element-wise, so in array mode ISNUMBER(A1:A3) gives one
// Boolean per cell. NA takes no arguments and is not element-wise.
constexpr std::array kFunctions{
    FunctionEntry{FunctionId::IsBlank, 1, 1, true, run_is<is_blank>},
    FunctionEntry{FunctionId::IsNumber, 1, 1, true, run_is<is_number>},
    FunctionEntry{FunctionId::IsText, 1, 1, true, run_is<is_text>},
    FunctionEntry{FunctionId::IsLogical, 1, 1, true, run_is<is_logical>},
    FunctionEntry{FunctionId::IsNonText, 1, 1, true, run_is<is_non_text>},
    FunctionEntry{FunctionId::IsError, 1, 1, true, run_is<is_error>},
    FunctionEntry{FunctionId::IsErr, 1, 1, true, run_is<is_err>},
    FunctionEntry{FunctionId::IsNa, 1, 1, true, run_is<is_na>},
    FunctionEntry{FunctionId::N, 1, 1, true, run_n},
    FunctionEntry{FunctionId::Na, 0, 0, false, run_na},
};

}  // namespace

std::span<const FunctionEntry> information_functions() { return kFunctions; }

}  // namespace vers::engine::formula
