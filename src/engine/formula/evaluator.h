// Computes cells as the spreadsheet would: a formula's references are
// followed to the cells they name, and their formulas computed in turn,
// lazily (only what the cell needs) and once each. An evaluator holds no
// state beyond its workbook: make one per workbook, and drop it with it.
//
// Results the spreadsheet would show as error values (#DIV/0!, #N/A, ...)
// come back as such. A result vers cannot compute — a function it does not
// know, a circular reference, a reference into another workbook, a formula
// it cannot read, a computation past its bounds — comes back "not
// computed" with the reason, and every formula that uses it is not
// computed either: no IFERROR or ISERROR may turn it into a result.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/formula/cell_source.h"

namespace vers::engine::formula {

struct EvaluationOptions {
  // A formula cell that a computation refers to gives its saved result, when
  // the file holds one, instead of being computed: for a workbook whose
  // saved results are current. The cell asked for is always computed.
  bool use_saved_results = false;
  // The most work (cells read, values made) an evaluator does over all it
  // computes: far more than the largest form needs (200 million is a few
  // seconds); past it every result is "not computed".
  uint64_t max_work = 200'000'000;
};

class Interpreter;

class Evaluator {
 public:
  explicit Evaluator(CellSource& cells, EvaluationOptions options = {});
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // The cell's value: its formula computed (whatever the file saved), or
  // the constant it holds. A formula whose result is an empty cell gives 0.
  FormulaValue compute_cell(size_t sheet, uint32_t row, uint32_t col);

  // A formula that stands in no cell, computed as if it stood in that one.
  FormulaValue compute(const Expression& formula, size_t sheet, uint32_t row, uint32_t col);

 private:
  std::unique_ptr<Interpreter> interpreter_;
};

}  // namespace vers::engine::formula
