// The evaluator's core: it walks an expression tree, reads the cells its
// references name (computing their formulas first, once each), and keeps
// every computation bounded. Circular references end in "not computed";
// long chains of cells that refer to one another are computed from their
// far end first, so the machine stack stays shallow however long they are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/formula/cell_source.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/operand.h"

namespace vers::engine::formula {

// The cell a formula is computed for: its sheet, and its row and column for
// the implicit intersection of an area with them.
struct Position {
  uint32_t sheet = 0;
  uint32_t row = 0;
  uint32_t col = 0;
};

// Scalar: an operator meeting an area takes the one cell of it in the
// formula's row or column (implicit intersection). Array: operators and
// functions of single values work element by element (array formulas,
// SUMPRODUCT's arguments).
enum class Mode { Scalar, Array };

class Interpreter {
 public:
  Interpreter(CellSource& source, EvaluationOptions options) : source_(source), options_(options) {}

  FormulaValue compute_cell(uint32_t sheet, uint32_t row, uint32_t col);
  FormulaValue compute(const Expression& formula, const Position& at);

  // For the functions.
  Operand evaluate(const Expression& e, uint32_t node, const Position& at, Mode mode);
  // An operand as one value: an area gives its cell in the formula's row or
  // column (#VALUE! when there is none), an array its first element.
  FormulaValue single_value(const Operand& o, const Position& at);
  // The value of a cell, its formula computed when it has one.
  FormulaValue cell_value(uint32_t sheet, uint32_t row, uint32_t col);
  // The part of the area inside its sheet's used area; nothing when none is.
  std::optional<Area> used_part(const Area& area);
  // The operand's values as an array: an area's cells, a value as 1x1.
  // A failure when it is too large or has several areas.
  std::optional<FormulaValue> to_matrix(const Operand& o, Matrix& out);
  // Counts work done; false (and the failure in exhausted()) once the
  // computation has done more than a workbook's worth.
  bool spend(uint64_t units);
  FormulaValue exhausted() const;
  // The largest array an operation makes, and the failure past it.
  static constexpr uint64_t kMaxArrayCells = uint64_t(1) << 21;
  static FormulaValue too_large();
  // Applies op to the elements of array operands (each a value, an array
  // or an area), broadcasting a single row or column as Excel does.
  template <typename Op>
  Operand elementwise(std::span<const Operand> operands, const Position& at, Op op);

 private:
  struct Deferral {
    uint64_t cell;
  };
  class DepthGuard;
  class NameGuard;
  class ProgressGuard;

  template <typename Work>
  FormulaValue with_deferrals(std::optional<uint64_t> top, Work work);
  FormulaValue formula_cell(uint64_t key, const CellContent& content);
  Operand array_formula(uint64_t anchor, const ParsedFormula& formula, const Position& at);
  Operand reference(const Reference& ref, const Position& at);
  Operand name(const Expression& e, const Node& n, const Position& at, Mode mode);
  Operand operation(const Expression& e, const Node& n, const Position& at, Mode mode);
  FormulaValue operator_chain(const Expression& e, const Node& top, const Position& at);
  Operand reference_operation(Operator op, const Operand& left, const Operand& right);
  FormulaValue not_parsed(uint64_t key, const std::string& error);
  std::string cell_name(uint64_t key) const;

  CellSource& source_;
  EvaluationOptions options_;
  std::unordered_map<uint64_t, FormulaValue> cells_;   // computed formula cells
  std::unordered_map<uint64_t, Operand> arrays_;       // computed array formulas, by their top-left cell
  std::unordered_set<uint64_t> in_progress_;
  std::unordered_set<uint64_t> waiting_;  // cells whose computation waits for a deeper one
  std::vector<std::string> names_in_progress_;
  std::unordered_map<uint32_t, std::optional<CellArea>> used_areas_;
  uint32_t depth_ = 0;
  uint64_t work_ = 0;
};

// Turns a failure message of a conversion into the operand to return.
inline Operand failed(std::optional<FormulaValue> failure) { return Operand(std::move(*failure)); }

template <typename Op>
Operand Interpreter::elementwise(std::span<const Operand> operands, const Position& at, Op op) {
  std::vector<FormulaValue> values(operands.size());
  bool many = false;
  for (const Operand& o : operands) many = many || o.is_many();
  if (!many) {
    for (size_t i = 0; i < operands.size(); ++i) values[i] = single_value(operands[i], at);
    return op(std::span<const FormulaValue>(values));
  }
  std::vector<Matrix> matrices(operands.size());
  for (size_t i = 0; i < operands.size(); ++i)
    if (auto failure = to_matrix(operands[i], matrices[i])) return failed(failure);
  uint32_t rows = 1, cols = 1;
  for (const Matrix& m : matrices) {
    rows = std::max(rows, m.rows());
    cols = std::max(cols, m.cols());
  }
  if (uint64_t(rows) * cols > kMaxArrayCells) return too_large();
  if (!spend(uint64_t(rows) * cols)) return exhausted();
  Matrix result(rows, cols);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      bool outside = false;
      for (size_t i = 0; i < matrices.size(); ++i) {
        const Matrix& m = matrices[i];
        // a single row or column repeats; past a longer one's end is #N/A
        const uint32_t mr = m.rows() == 1 ? 0 : r, mc = m.cols() == 1 ? 0 : c;
        if (mr >= m.rows() || mc >= m.cols()) outside = true;
        else values[i] = m.at(mr, mc);
      }
      result.at(r, c) = outside ? FormulaValue::error(ErrorCode::NotAvailable)
                                : single_value(op(std::span<const FormulaValue>(values)), at);
    }
  }
  return Operand::of_array(std::move(result));
}

}  // namespace vers::engine::formula
