/*
 * Looks up the function a call node names and runs it. find_entry searches the seven group tables
 * in turn. call_function checks the argument count, then runs the entry's code once, or, for an
 * element-wise function in array mode, once per element through interpreter.elementwise. A name
 * with no entry becomes "not computed", with a message naming the function without its file
 * prefixes.
 */
#include "engine/formula/function_table.h"

#include <array>
#include <vector>

namespace vers::engine::formula {
namespace {

const FunctionEntry* find_entry(FunctionId id) {
  using Group = std::span<const FunctionEntry> (*)();
  // When an id sits in more than one group, the group listed first here wins.
  static constexpr std::array<Group, 7> kGroups{logical_functions,     math_functions, aggregate_functions,
                                                criteria_functions,    information_functions,
                                                text_functions,        lookup_functions};
  for (Group group : kGroups)
    for (const FunctionEntry& entry : group())
      if (entry.id == id) return &entry;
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
  const FunctionEntry* entry = n.function == FunctionId::Unknown ? nullptr : find_entry(n.function);
  if (!entry) return unsupported(e, n);
  // A wrong argument count gives #VALUE! before any argument is evaluated.
  if (n.arg_count < entry->min_args || n.arg_count > entry->max_args) return FormulaValue::error(ErrorCode::Value);
  Call call(interpreter, e, n, at, mode);
  if (!entry->elementwise || mode == Mode::Scalar) return entry->run(call);

  // In array mode an element-wise function meets its arguments evaluated
  // once; over array arguments it runs for each element.
  std::vector<Operand> args;
  // Each argument is evaluated once here; each element's Call then reads its values through
  // use_values instead of evaluating its arguments again.
  for (size_t i = 0; i < n.arg_count; ++i) args.push_back(call.operand(i));
  return interpreter.elementwise(args, at, [&](std::span<const FormulaValue> values) {
    Call element(interpreter, e, n, at, mode);
    element.use_values(values);
    return entry->run(element);
  });
}

}  // namespace vers::engine::formula
