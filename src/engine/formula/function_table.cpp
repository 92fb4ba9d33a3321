#include "engine/formula/function_table.h"

#include <array>
#include <vector>

namespace vers::engine::formula {
namespace {

const FunctionSpec* find_spec(FunctionId id) {
  using Group = std::span<const FunctionSpec> (*)();
  static constexpr std::array<Group, 7> kGroups{logical_functions,     math_functions, aggregate_functions,
                                                criteria_functions,    information_functions,
                                                text_functions,        lookup_functions};
  for (Group group : kGroups)
    for (const FunctionSpec& spec : group())
      if (spec.id == id) return &spec;
  return nullptr;
}

FormulaValue unsupported(const Expression& e, const Node& n) {
  std::string reason = "функция ";
  reason += plain_function_name(e.text(n));
  reason += " не поддерживается";
  return FormulaValue::not_computed(std::move(reason));
}

}  // namespace

Operand call_function(Interpreter& interpreter, const Expression& e, const Node& n, const Position& at, Mode mode) {
  const FunctionSpec* spec = n.function == FunctionId::Unknown ? nullptr : find_spec(n.function);
  if (!spec) return unsupported(e, n);
  if (n.arg_count < spec->min_args || n.arg_count > spec->max_args) return FormulaValue::error(ErrorCode::Value);
  Call call(interpreter, e, n, at, mode);
  if (!spec->elementwise || mode == Mode::Scalar) return spec->run(call);

  // In array mode an element-wise function meets its arguments evaluated
  // once; over array arguments it runs for each element.
  std::vector<Operand> args;
  for (size_t i = 0; i < n.arg_count; ++i) args.push_back(call.operand(i));
  return interpreter.elementwise(args, at, [&](std::span<const FormulaValue> values) {
    Call element(interpreter, e, n, at, mode);
    element.use_values(values);
    return spec->run(element);
  });
}

}  // namespace vers::engine::formula
