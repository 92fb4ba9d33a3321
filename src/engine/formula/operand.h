// What evaluating part of a formula gives: a single value, references to
// areas of cells (not read yet), or an array of values.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/formula/formula_value.h"
#include "engine/workbook.h"

namespace vers::engine::formula {

// A rectangle of cells (first <= last) on one sheet.
struct Area : CellArea {
  Area() = default;
  Area(uint32_t on_sheet, const CellArea& cells) : CellArea(cells), sheet(on_sheet) {}

  uint64_t cells() const { return uint64_t(rows()) * cols(); }

  uint32_t sheet = 0;
};

// Values in rows and columns, row by row.
class Matrix {
 public:
  Matrix() = default;
  Matrix(uint32_t rows, uint32_t cols) : rows_(rows), cols_(cols), values_(size_t(rows) * cols) {}

  uint32_t rows() const { return rows_; }
  uint32_t cols() const { return cols_; }
  size_t size() const { return values_.size(); }
  const FormulaValue& at(uint32_t row, uint32_t col) const { return values_[size_t(row) * cols_ + col]; }
  FormulaValue& at(uint32_t row, uint32_t col) { return values_[size_t(row) * cols_ + col]; }
  const std::vector<FormulaValue>& values() const { return values_; }

 private:
  uint32_t rows_ = 0;
  uint32_t cols_ = 0;
  std::vector<FormulaValue> values_;
};

struct Operand {
  enum class Kind { Value, References, Array };

  Operand() = default;
  Operand(FormulaValue v) : value(std::move(v)) {}  // NOLINT: a value is an operand
  static Operand references(std::vector<Area> a) {
    Operand o;
    o.kind = Kind::References;
    o.areas = std::move(a);
    return o;
  }
  static Operand of_array(Matrix m) {
    Operand o;
    o.kind = Kind::Array;
    o.array = std::move(m);
    return o;
  }

  bool is_failure() const { return kind == Kind::Value && value.is_failure(); }
  // More than one value: an array, or references to more than one cell.
  bool is_many() const {
    if (kind == Kind::Array) return array.size() != 1;
    return kind == Kind::References && (areas.size() != 1 || areas[0].cells() != 1);
  }

  Kind kind = Kind::Value;
  FormulaValue value;
  std::vector<Area> areas;
  Matrix array;
};

}  // namespace vers::engine::formula
