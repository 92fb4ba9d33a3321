// A sheet's cells as a computation reads them: what each cell holds as the
// file saved it (a constant, or a formula's saved result, error values
// included) and its formula as the file writes it, parsed only when a
// computation needs it. Each reader fills one per sheet
// (Workbook::read_contents); WorkbookCells looks cells up in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/formula/formula_value.h"
#include "engine/workbook.h"

namespace vers::engine {

// A formula as the file writes it, not yet parsed.
struct WrittenFormula {
  enum class Kind : uint8_t {
    Cell,       // the formula of its cell (or of each cell of a run of repeated cells)
    Shared,     // written once for an area of cells: each reads it moved from the first cell to itself
    Array,      // one formula whose array of results fills an area
    DataTable,  // a cell of a data table ("what if" analysis), which vers does not compute
  };
  Kind kind = Kind::Cell;
  // The text formats: the formula's text. BIFF: the token array, then the
  // bytes that follow it in its record (the values of array constants).
  std::string text;
  uint32_t tokens = 0;  // BIFF: how many bytes of text the token array takes
  // The cell it is written in, first; for Shared and Array the area it covers.
  CellArea area;
};

// A defined name's formula, of the whole workbook or of one sheet.
struct WrittenName {
  std::string name;
  std::optional<size_t> sheet;  // the sheet whose own name it is
  WrittenFormula formula;
};

class SheetContents {
 public:
  static constexpr uint32_t kNoFormula = ~uint32_t{0};
  struct Cell {
    formula::FormulaValue saved;    // the constant, or the formula's saved result (Empty: none saved)
    uint32_t formula = kNoFormula;  // its formula: an index into the sheet's formulas
  };

  // file and sheet name the sheet in messages.
  SheetContents(std::string file, std::string sheet);

  // Building. One cell at a time, in any order; a later cell at the same
  // place replaces an earlier one. Throws EngineError past the limit of
  // cells a sheet may hold.
  void add(uint32_t row, uint32_t col, Cell cell);
  // A run of equal cells, rows by cols from (row, col), as OpenDocument
  // repeats a cell. Runs come in order: row band by row band down the
  // sheet, left to right within a band, none overlapping.
  void add_run(uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, Cell cell);
  uint32_t add_formula(WrittenFormula formula);
  // The cell added last: BIFF gives a formula's text result in the record
  // that follows it.
  Cell& last() { return runs_.back().cell; }
  // Ends the building: puts cells given out of order in order, and gives
  // each cell of an array formula's area the array's formula (a cell run
  // that reaches out of the area keeps its own).
  void finish();

  // Reading, after finish(). Nothing for an empty cell.
  const Cell* find(uint32_t row, uint32_t col) const;
  Cell* find(uint32_t row, uint32_t col) {
    return const_cast<Cell*>(static_cast<const SheetContents&>(*this).find(row, col));
  }
  // The smallest area that holds every cell added.
  const std::optional<CellArea>& used() const { return used_; }
  // The smallest area that holds every cell a table reads a value in: all
  // but error values (which tables read as empty cells).
  const std::optional<CellArea>& valued() const { return valued_; }
  // Calls visit(row, col, cell) for each cell inside area, row by row.
  template <typename Visit>
  void for_each_cell(const CellArea& area, Visit visit) const;
  const WrittenFormula& formula(uint32_t index) const { return formulas_[index]; }
  size_t formula_count() const { return formulas_.size(); }
  // The places of the cells inside area that have a formula, row by row.
  std::vector<std::pair<uint32_t, uint32_t>> formula_cells(const CellArea& area) const;

  // The defined names of this sheet that the reader met in the sheet's own
  // data (OpenDocument keeps a sheet's names there).
  std::vector<WrittenName> names;

 private:
  // Cells are kept as runs within bands of rows: a band's runs span all of
  // its rows. A cell given alone is a run of one in a band of one row.
  struct Run {
    uint32_t first_col = 0, last_col = 0;
    Cell cell;
  };
  struct Band {
    uint32_t first_row = 0, last_row = 0;
    size_t first_run = 0;  // its runs: up to the next band's first_run
  };
  void start_band(uint32_t first_row, uint32_t last_row);
  void push_run(uint32_t first_col, uint32_t last_col, Cell cell);
  void put_in_order();
  size_t band_end(size_t band) const;
  // The bands whose rows meet [first, last], as [begin, end).
  std::pair<size_t, size_t> bands_over(uint32_t first, uint32_t last) const;

  std::string file_, sheet_;
  std::vector<Band> bands_;
  std::vector<Run> runs_;
  std::vector<WrittenFormula> formulas_;
  std::optional<CellArea> used_;
  std::optional<CellArea> valued_;
  bool in_order_ = true;
  // The band find() met last: a computation reads along rows and down
  // columns, so the next cell is mostly in it or the next.
  mutable size_t last_band_ = 0;
};

template <typename Visit>
void SheetContents::for_each_cell(const CellArea& area, Visit visit) const {
  const auto [begin, end] = bands_over(area.first_row, area.last_row);
  for (size_t b = begin; b < end; ++b) {
    const uint32_t first_row = std::max(bands_[b].first_row, area.first_row);
    const uint32_t last_row = std::min(bands_[b].last_row, area.last_row);
    for (uint32_t row = first_row; row <= last_row; ++row) {
      for (size_t r = bands_[b].first_run; r < band_end(b); ++r) {
        const Run& run = runs_[r];
        if (run.last_col < area.first_col || run.first_col > area.last_col) continue;
        const uint32_t last_col = std::min(run.last_col, area.last_col);
        for (uint32_t col = std::max(run.first_col, area.first_col); col <= last_col; ++col) visit(row, col, run.cell);
      }
    }
  }
}

}  // namespace vers::engine
