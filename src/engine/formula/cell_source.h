// What the evaluator reads a workbook through: the cells it refers to, each
// with its saved value and its formula, and the defined names. The workbook
// implements it; the evaluator asks only for the cells a computation needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/formula/expression.h"
#include "engine/formula/formula_value.h"
#include "engine/workbook.h"

namespace vers::engine::formula {

struct CellContent {
  // The value the file holds: a constant, or a formula's saved result
  // (Empty when the file saved none).
  FormulaValue saved;
  // The cell's formula, when it has one: for a cell of an array formula the
  // whole array's, for a cell of a shared formula its own (moved) copy.
  const ParsedFormula* formula = nullptr;
  // For a cell of an array formula: the array's top-left cell.
  bool in_array = false;
  uint32_t array_row = 0;
  uint32_t array_col = 0;
};

class CellSource {
 public:
  virtual ~CellSource() = default;

  virtual size_t sheet_count() const = 0;
  virtual std::string sheet_name(size_t sheet) const = 0;

  // The smallest area that holds every non-empty cell of the sheet; nothing
  // for an empty sheet. Cells outside it are empty.
  virtual std::optional<CellArea> used_area(size_t sheet) = 0;

  virtual CellContent cell(size_t sheet, uint32_t row, uint32_t col) = 0;

  // A defined name's formula: the name of that sheet's scope if there is
  // one, else the workbook's; nullptr when there is none.
  virtual const ParsedFormula* defined_name(std::string_view name, size_t sheet) = 0;
};

}  // namespace vers::engine::formula
