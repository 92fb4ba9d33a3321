/*
 * Passes each request to an Interpreter it owns, built from the same cell source and options,
 * casting the sheet index to uint32_t.
 */
#include "engine/formula/evaluator.h"

#include "engine/formula/interpreter.h"

namespace vers::engine::formula {

Evaluator::Evaluator(CellSource& cells, EvaluationOptions options)
    : interpreter_(std::make_unique<Interpreter>(cells, options)) {}

// Defined here, where Interpreter is a complete type, so the unique_ptr can delete it.
Evaluator::~Evaluator() = default;

FormulaValue Evaluator::compute_cell(size_t sheet, uint32_t row, uint32_t col) {
  return interpreter_->compute_cell(static_cast<uint32_t>(sheet), row, col);
}

FormulaValue Evaluator::compute(const Expression& formula, size_t sheet, uint32_t row, uint32_t col) {
  return interpreter_->compute(formula, {static_cast<uint32_t>(sheet), row, col});
}

}  // namespace vers::engine::formula
