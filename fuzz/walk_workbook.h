// What both fuzz targets do with a workbook the engine opened: walk
// everything a run could touch: each sheet's used area, read in a bounded
// window, the table of each defined name with every formula in it computed
// (as vers-check --recalc computes them), a statement over the first of
// those tables, and the formulas of each sheet computed, within a bound of
// work. EngineError is the one accepted failure; any other exception, a
// crash or a sanitizer report is a finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/calculation.h"
#include "engine/error.h"
#include "engine/formula/evaluator.h"
#include "engine/statement/evaluate.h"
#include "engine/statement/parser.h"
#include "engine/statement/row_cursor.h"
#include "engine/table.h"
#include "engine/workbook.h"
#include "engine/workbook_cells.h"

namespace fuzz_walk {

using vers::engine::Calculation;
using vers::engine::CellArea;
using vers::engine::EngineError;
using vers::engine::RowCursor;
using vers::engine::Table;
using vers::engine::Workbook;

// A sheet may honestly span the whole grid with two cells; the fuzzer reads a
// corner of it so that one input stays fast.
inline constexpr uint32_t kMaxCols = 256;
inline constexpr uint32_t kMaxCells = 1 << 14;
// The work one input's computations may do, and the formula cells of a
// sheet computed: enough to reach every function, small enough to stay fast.
inline constexpr uint64_t kMaxWork = 200'000;
inline constexpr size_t kMaxFormulaCells = 256;

inline CellArea bounded(const CellArea& used) {
  CellArea area = used;
  area.last_col = used.first_col + std::min(used.cols(), kMaxCols) - 1;
  const uint32_t rows = std::max<uint32_t>(1, kMaxCells / area.cols());
  area.last_row = used.first_row + std::min(used.rows(), rows) - 1;
  return area;
}

inline void walk_sheets(Workbook& wb) {
  for (size_t sheet = 0; sheet < wb.sheet_names().size(); ++sheet) {
    try {
      if (auto used = wb.used_area(sheet)) {
        if (used->first_row > used->last_row || used->first_col > used->last_col) __builtin_trap();
        const CellArea area = bounded(*used);
        auto grid = wb.read_area(sheet, area);
        if (grid.cells.size() != size_t(area.rows()) * area.cols()) __builtin_trap();
      }
    } catch (const EngineError&) {
    }
  }
}

// Loads every defined name's table, each formula in it computed; returns the
// first that loads.
inline std::optional<Table> walk_names(Workbook& wb) {
  std::optional<Table> first;
  Calculation calculation(wb, Calculation::Mode::Everything, kMaxWork);
  for (const auto& name : wb.defined_names()) {
    try {
      Table table = vers::engine::load_table(wb, name.name, calculation);
      for (const auto& row : table.rows) {
        if (row.size() != table.columns.size()) __builtin_trap();
      }
      if (!first) first = std::move(table);
    } catch (const EngineError&) {
    }
  }
  return first;
}

// A statement of the checks' shape over the table's own first columns (a
// join with an alias, WHERE, ORDER BY), then a record filter stepped
// through, as the report writer does with its query.
inline void run_statements(const Table& table) {
  if (table.columns.empty()) return;
  const std::string a = "[" + table.columns[0] + "]";
  const std::string b = "[" + table.columns[std::min<size_t>(1, table.columns.size() - 1)] + "]";
  const std::string text = "Select (" + a + " &  " + b + ") as Caption, " + a + " from [" + table.name +
                           "] where " + b + ">0 Order by " + b + ", " + a;
  try {
    const Table result = vers::engine::run_statement(vers::engine::parse_statement(text), table);
    if (result.columns.size() != 2) __builtin_trap();
    RowCursor cursor(result);
    cursor.set_filter(vers::engine::parse_condition(" Caption = 'P_Name'"));
    for (size_t steps = 0; !cursor.eof(); cursor.next()) {
      if (++steps > result.rows.size() || cursor.current() == nullptr) __builtin_trap();
    }
  } catch (const EngineError&) {
  }
}

// Computes the first formula cells of each sheet, saved results set aside.
inline void compute_sheets(Workbook& wb) {
  vers::engine::WorkbookCells cells(wb);
  vers::engine::formula::EvaluationOptions options;
  options.max_work = kMaxWork;
  vers::engine::formula::Evaluator evaluator(cells, options);
  for (size_t sheet = 0; sheet < wb.sheet_names().size(); ++sheet) {
    const auto used = cells.used_area(sheet);
    if (!used) continue;
    const auto formulas = cells.formula_cells(sheet, bounded(*used));
    for (size_t i = 0; i < formulas.size() && i < kMaxFormulaCells; ++i) {
      const auto value = evaluator.compute_cell(sheet, formulas[i].first, formulas[i].second);
      if (value.is_not_computed() && value.reason().empty()) __builtin_trap();  // a reason is always given
    }
  }
}

// Opens the bytes as a workbook and walks it; a workbook that does not open
// is no finding.
inline void open_and_walk(std::vector<uint8_t> bytes) {
  std::unique_ptr<Workbook> wb;
  try {
    wb = vers::engine::open_workbook_bytes(std::move(bytes), "fuzz.xls");
  } catch (const EngineError&) {
    return;
  }
  walk_sheets(*wb);
  if (auto table = walk_names(*wb)) run_statements(*table);
  compute_sheets(*wb);
}

}  // namespace fuzz_walk
