// ROW, COLUMN, ROWS, COLUMNS, INDEX, MATCH, VLOOKUP, HLOOKUP: positions in
// areas and arrays. INDEX gives back a reference, so INDEX(...):B9 and
// SUM(INDEX(...)) work as in the spreadsheet.
#include <array>
#include <cmath>

#include "engine/case_fold.h"
#include "engine/formula/approx.h"
#include "engine/formula/criteria.h"
#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

// An area or an array, whichever argument i holds; a value is a 1x1 array.
struct Table {
  bool is_area = false;
  Area area;
  Matrix array;

  uint32_t rows() const { return is_area ? area.rows() : array.rows(); }
  uint32_t cols() const { return is_area ? area.cols() : array.cols(); }
};

std::optional<FormulaValue> table_argument(Call& call, size_t i, Table& out) {
  const Operand o = call.operand(i, Mode::Scalar);
  if (o.is_failure()) return o.value;
  if (o.kind == Operand::Kind::References) {
    if (o.areas.size() != 1) return FormulaValue::error(ErrorCode::Reference);
    out.is_area = true;
    out.area = o.areas[0];
    return std::nullopt;
  }
  return call.interpreter().to_matrix(o, out.array);
}

FormulaValue table_value(Interpreter& in, const Table& t, uint32_t row, uint32_t col) {
  if (!t.is_area) return t.array.at(row, col);
  return in.cell_value(t.area.sheet, t.area.first_row + row, t.area.first_col + col);
}

// ROW and COLUMN: of the reference's top-left cell, or of the formula's own.
template <bool row>
Operand run_position(Call& call) {
  if (call.missing(0)) return FormulaValue::number(double(row ? call.position().row : call.position().col) + 1);
  const Operand o = call.operand(0, Mode::Scalar);
  if (o.is_failure()) return o;
  if (o.kind != Operand::Kind::References || o.areas.empty()) return FormulaValue::error(ErrorCode::Value);
  return FormulaValue::number(double(row ? o.areas[0].first_row : o.areas[0].first_col) + 1);
}

template <bool rows>
Operand run_extent(Call& call) {
  Table t;
  if (auto failure = table_argument(call, 0, t)) return failed(failure);
  return FormulaValue::number(rows ? t.rows() : t.cols());
}

Operand run_index(Call& call) {
  Table t;
  double row = 0, col = 0;
  if (auto failure = table_argument(call, 0, t)) return failed(failure);
  if (!call.missing(1))
    if (auto failure = call.whole_number(1, row)) return failed(failure);
  if (!call.missing(2))
    if (auto failure = call.whole_number(2, col)) return failed(failure);
  // one index into a single row picks a column
  if (call.size() < 3 && t.rows() == 1 && t.cols() > 1) std::swap(row, col);
  if (row < 0 || col < 0 || row > t.rows() || col > t.cols()) return FormulaValue::error(ErrorCode::Reference);
  if (t.rows() == 1 && row == 0) row = 1;
  if (t.cols() == 1 && col == 0) col = 1;
  if (!t.is_area) {
    if (row == 0 || col == 0) return FormulaValue::error(ErrorCode::Value);
    return t.array.at(uint32_t(row) - 1, uint32_t(col) - 1);
  }
  Area a = t.area;
  // 0 picks the whole column or row
  if (row > 0) a.first_row = a.last_row = t.area.first_row + uint32_t(row) - 1;
  if (col > 0) a.first_col = a.last_col = t.area.first_col + uint32_t(col) - 1;
  return Operand::references({a});
}

// How a looked-for value meets the values of a row or column.
enum class Match { Exact, LargestNotAbove, SmallestNotBelow };

// Comparable when of one kind: numbers, texts (case ignored) or Booleans.
std::optional<int> lookup_order(const FormulaValue& v, const FormulaValue& wanted) {
  if (v.is_number() && wanted.is_number())
    return approx_equal(v.as_number(), wanted.as_number()) ? 0 : v.as_number() < wanted.as_number() ? -1 : 1;
  if (v.is_text() && wanted.is_text()) return compare_ignoring_case(v.as_text(), wanted.as_text());
  if (v.is_boolean() && wanted.is_boolean()) return int(v.as_boolean()) - int(wanted.as_boolean());
  return std::nullopt;
}

// The 0-based place of wanted along a row or column of the table; nothing
// when it is not there. Sorted lookups walk to the first value past wanted.
std::optional<FormulaValue> find_in(Interpreter& in, const Table& t, bool along_column, uint32_t line,
                                    const FormulaValue& wanted, Match how, std::optional<uint32_t>& found) {
  const uint32_t length = along_column ? t.rows() : t.cols();
  uint32_t end = length;
  if (t.is_area) {
    // past the used part every cell is empty and matches nothing
    const auto part = in.used_part(t.area);
    end = !part ? 0 : along_column ? part->last_row - t.area.first_row + 1 : part->last_col - t.area.first_col + 1;
  }
  const Criterion exact(wanted);
  for (uint32_t i = 0; i < std::min(end, length); ++i) {
    if (!in.spend(1)) return in.exhausted();
    const FormulaValue v = along_column ? table_value(in, t, i, line) : table_value(in, t, line, i);
    if (v.is_not_computed()) return v;
    if (how == Match::Exact) {
      const bool same = wanted.is_text() && v.is_text() ? exact.matches(v) : lookup_order(v, wanted) == 0;
      if (same) {
        found = i;
        return std::nullopt;
      }
      continue;
    }
    const auto order = lookup_order(v, wanted);
    if (!order) continue;
    if (how == Match::LargestNotAbove ? *order > 0 : *order < 0) break;
    found = i;
  }
  return std::nullopt;
}

Operand run_match(Call& call) {
  const FormulaValue wanted = call.value(0);
  if (wanted.is_failure()) return wanted;
  Table t;
  double type = 1;
  if (auto failure = table_argument(call, 1, t)) return failed(failure);
  if (!call.missing(2))
    if (auto failure = call.whole_number(2, type)) return failed(failure);
  if (t.rows() != 1 && t.cols() != 1) return FormulaValue::error(ErrorCode::NotAvailable);
  const Match how = type == 0 ? Match::Exact : type > 0 ? Match::LargestNotAbove : Match::SmallestNotBelow;
  std::optional<uint32_t> found;
  if (auto failure = find_in(call.interpreter(), t, t.cols() == 1, 0, wanted, how, found)) return failed(failure);
  if (!found) return FormulaValue::error(ErrorCode::NotAvailable);
  return FormulaValue::number(double(*found) + 1);
}

// VLOOKUP (vertical) and HLOOKUP: find in the first column (row), give the
// value of the same row (column) in another.
template <bool vertical>
Operand run_lookup(Call& call) {
  const FormulaValue wanted = call.value(0);
  if (wanted.is_failure()) return wanted;
  Table t;
  double index = 0;
  bool sorted = true;
  if (auto failure = table_argument(call, 1, t)) return failed(failure);
  if (auto failure = call.whole_number(2, index)) return failed(failure);
  if (!call.missing(3))
    if (auto failure = call.boolean(3, sorted)) return failed(failure);
  if (index < 1) return FormulaValue::error(ErrorCode::Value);
  if (index > (vertical ? t.cols() : t.rows())) return FormulaValue::error(ErrorCode::Reference);
  std::optional<uint32_t> found;
  if (auto failure = find_in(call.interpreter(), t, vertical, 0, wanted,
                             sorted ? Match::LargestNotAbove : Match::Exact, found))
    return failed(failure);
  if (!found) return FormulaValue::error(ErrorCode::NotAvailable);
  const uint32_t other = uint32_t(index) - 1;
  return vertical ? table_value(call.interpreter(), t, *found, other) : table_value(call.interpreter(), t, other, *found);
}

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::Row, 0, 1, false, run_position<true>},
    FunctionEntry{FunctionId::Column, 0, 1, false, run_position<false>},
    FunctionEntry{FunctionId::Rows, 1, 1, false, run_extent<true>},
    FunctionEntry{FunctionId::Columns, 1, 1, false, run_extent<false>},
    FunctionEntry{FunctionId::Index, 2, 3, false, run_index},
    FunctionEntry{FunctionId::Match, 2, 3, false, run_match},
    FunctionEntry{FunctionId::VLookup, 3, 4, false, run_lookup<true>},
    FunctionEntry{FunctionId::HLookup, 3, 4, false, run_lookup<false>},
};

}  // namespace

std::span<const FunctionEntry> lookup_functions() { return kFunctions; }

}  // namespace vers::engine::formula
