// IF, IFERROR, IFNA, CHOOSE, AND, OR, NOT, TRUE, FALSE. The branching
// functions compute only the argument they give back, and give it back as it
// is: a reference stays a reference (SUM(IF(A1,B1:B3,C1:C3))).
#include <array>

#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

Operand run_if(Call& call) {
  Operand condition = call.operand(0);
  if (condition.is_many() && call.mode() == Mode::Array) {
    // in an array formula each element takes its own branch
    const Operand operands[] = {condition, call.operand(1),
                                call.size() > 2 ? call.operand(2) : Operand(FormulaValue::boolean(false))};
    return call.interpreter().elementwise(operands, call.position(), [](std::span<const FormulaValue> v) {
      bool yes = false;
      if (auto failure = to_boolean(v[0], yes)) return *failure;
      return yes ? v[1] : v[2];
    });
  }
  bool yes = false;
  if (auto failure = to_boolean(call.interpreter().single_value(condition, call.position()), yes)) return failed(failure);
  if (yes) return call.operand(1);
  return call.size() > 2 ? call.operand(2) : Operand(FormulaValue::boolean(false));
}

// IFERROR and IFNA: the first argument, or the second where it is the error
// caught. "Not computed" is never caught: the spreadsheet may have a value.
template <bool only_not_available>
Operand run_if_error(Call& call) {
  auto caught = [](const FormulaValue& v) {
    return v.is_error() && (!only_not_available || v.as_error() == ErrorCode::NotAvailable);
  };
  const Operand first = call.operand(0);
  if (first.is_many() && call.mode() == Mode::Array) {
    const Operand operands[] = {first, call.operand(1)};
    return call.interpreter().elementwise(operands, call.position(), [&](std::span<const FormulaValue> v) {
      return caught(v[0]) ? v[1] : v[0];
    });
  }
  const FormulaValue v = call.interpreter().single_value(first, call.position());
  if (caught(v)) return call.operand(1);
  return v;
}

Operand run_choose(Call& call) {
  double index = 0;
  if (auto failure = call.whole_number(0, index)) return failed(failure);
  if (index < 1 || index >= double(call.size())) return FormulaValue::error(ErrorCode::Value);
  return call.operand(size_t(index));
}

// AND and OR: numbers and Booleans count, from cells too; texts and empty
// cells in areas are passed over; with nothing to count the result is #VALUE!.
template <bool is_and>
Operand run_logical(Call& call) {
  bool result = is_and, any = false;
  std::optional<FormulaValue> failure;
  for (size_t i = 0; i < call.size() && !failure; ++i) {
    auto stopped = call.each_value(i, [&](const FormulaValue& v, bool direct) {
      bool truth = false;
      if (v.is_failure()) {
        failure = v;
        return false;
      }
      if (v.is_number() || v.is_boolean() || (direct && v.is_text())) {
        if (auto f = to_boolean(v, truth)) {
          failure = f;
          return false;
        }
        result = is_and ? (result && truth) : (result || truth);
        any = true;
      }
      return true;
    });
    if (stopped) return failed(stopped);
  }
  if (failure) return failed(failure);
  if (!any) return FormulaValue::error(ErrorCode::Value);
  return FormulaValue::boolean(result);
}

Operand run_not(Call& call) {
  bool truth = false;
  if (auto failure = call.boolean(0, truth)) return failed(failure);
  return FormulaValue::boolean(!truth);
}

Operand run_true(Call&) { return FormulaValue::boolean(true); }
Operand run_false(Call&) { return FormulaValue::boolean(false); }

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::If, 2, 3, false, run_if},
    FunctionEntry{FunctionId::IfError, 2, 2, false, run_if_error<false>},
    FunctionEntry{FunctionId::IfNa, 2, 2, false, run_if_error<true>},
    FunctionEntry{FunctionId::Choose, 2, kManyArgs, false, run_choose},
    FunctionEntry{FunctionId::And, 1, kManyArgs, false, run_logical<true>},
    FunctionEntry{FunctionId::Or, 1, kManyArgs, false, run_logical<false>},
    FunctionEntry{FunctionId::Not, 1, 1, true, run_not},
    FunctionEntry{FunctionId::True, 0, 0, false, run_true},
    FunctionEntry{FunctionId::False, 0, 0, false, run_false},
};

}  // namespace

std::span<const FunctionEntry> logical_functions() { return kFunctions; }

}  // namespace vers::engine::formula
