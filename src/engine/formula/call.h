// A function call as the function's code sees it: its arguments, each
// evaluated only when asked for (IF computes one branch), in the mode the
// call is made in. For an element of an element-wise call over arrays the
// arguments are that element's values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/formula/interpreter.h"

namespace vers::engine::formula {

class Call {
 public:
  Call(Interpreter& interpreter, const Expression& e, const Node& n, const Position& at, Mode mode)
      : interpreter_(interpreter), expression_(e), node_(n), at_(at), mode_(mode) {}

  size_t size() const { return node_.arg_count; }
  // True when argument i is left out (IF(A1,,2)) or there are fewer.
  bool missing(size_t i) const;

  Operand operand(size_t i) { return operand(i, mode_); }
  Operand operand(size_t i, Mode mode);
  // Argument i as one value; an empty cell or a left-out argument is Empty.
  FormulaValue value(size_t i);

  // Argument i converted; each gives the failure to return, if any.
  std::optional<FormulaValue> number(size_t i, double& out);
  std::optional<FormulaValue> text(size_t i, std::string& out);
  std::optional<FormulaValue> boolean(size_t i, bool& out);
  // A number truncated toward zero, as counts and positions are.
  std::optional<FormulaValue> whole_number(size_t i, double& out);

  // Calls visit(value, direct) for each value argument i holds: the cells
  // of its areas inside their sheets' used areas (Empty ones too), the
  // elements of an array, or the value itself (direct: written in the call,
  // not read from a cell or an array; a left-out argument is a direct 0).
  // visit returns false to stop. Gives a failure only when the work bound
  // is reached.
  template <typename Visit>
  std::optional<FormulaValue> each_value(size_t i, Visit visit);

  Interpreter& interpreter() { return interpreter_; }
  const Position& position() const { return at_; }
  Mode mode() const { return mode_; }

  // Makes the arguments these values, for one element of an element-wise call.
  void use_values(std::span<const FormulaValue> values) { fixed_ = values; }

 private:
  Interpreter& interpreter_;
  const Expression& expression_;
  const Node& node_;
  Position at_;
  Mode mode_;
  std::span<const FormulaValue> fixed_;
};

template <typename Visit>
std::optional<FormulaValue> Call::each_value(size_t i, Visit visit) {
  if (missing(i)) {
    visit(FormulaValue::number(0), true);
    return std::nullopt;
  }
  const Operand o = operand(i);
  switch (o.kind) {
    case Operand::Kind::Value:
      visit(o.value, true);
      return std::nullopt;
    case Operand::Kind::Array:
      for (const FormulaValue& v : o.array.values())
        if (!visit(v, false)) break;
      return std::nullopt;
    case Operand::Kind::References:
      for (const Area& area : o.areas) {
        const auto part = interpreter_.used_part(area);
        if (!part) continue;
        for (uint32_t r = part->first_row; r <= part->last_row; ++r) {
          for (uint32_t c = part->first_col; c <= part->last_col; ++c) {
            if (!interpreter_.spend(1)) return interpreter_.exhausted();
            if (!visit(interpreter_.cell_value(part->sheet, r, c), false)) return std::nullopt;
          }
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vers::engine::formula
