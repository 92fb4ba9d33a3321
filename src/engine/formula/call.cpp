/*
 * Supplies a function's arguments either from fixed_ (one element's values during an element-wise
 * call) or by evaluating the argument's node through the interpreter at the call's position. The
 * typed getters all go through value and then the value rules' conversions, which return the
 * failure value to propagate.
 */
#include "engine/formula/call.h"

#include <cmath>

#include "engine/formula/value_rules.h"

namespace vers::engine::formula {

bool Call::missing(size_t i) const {
  if (i >= size()) return true;
  // With fixed values no argument counts as left out; an Empty element still stands as a value.
  if (!fixed_.empty()) return false;
  return expression_.node(expression_.args(node_)[i]).kind == NodeKind::Missing;
}

Operand Call::operand(size_t i, Mode mode) {
  if (!fixed_.empty()) return i < fixed_.size() ? Operand(fixed_[i]) : Operand();
  if (i >= size()) return Operand();
  return interpreter_.evaluate(expression_, expression_.args(node_)[i], at_, mode);
}

FormulaValue Call::value(size_t i) {
  if (!fixed_.empty()) return i < fixed_.size() ? fixed_[i] : FormulaValue();
  if (i >= size()) return {};
  // Evaluated in scalar mode whatever mode the call is in, then reduced to one value by the
  // interpreter.
  return interpreter_.single_value(operand(i, Mode::Scalar), at_);
}

std::optional<FormulaValue> Call::number(size_t i, double& out) { return to_number(value(i), out); }

std::optional<FormulaValue> Call::text(size_t i, std::string& out) { return to_text(value(i), out); }

std::optional<FormulaValue> Call::boolean(size_t i, bool& out) { return to_boolean(value(i), out); }

std::optional<FormulaValue> Call::whole_number(size_t i, double& out) {
  if (auto failure = number(i, out)) return failure;
  // trunc goes toward zero: -2.7 gives -2 and 2.7 gives 2.
  out = std::trunc(out);
  return std::nullopt;
}

}  // namespace vers::engine::formula
