/*
 * Area arithmetic shared by the readers, the placeholder for a formula without a saved result, and
 * the default read_clipped_area, which asks used_area, clips with clip_to_used and reads the cells
 * only when their count fits.
 */
#include "engine/workbook.h"

#include <algorithm>

namespace vers::engine {

std::optional<CellArea> clip_to_used(const CellArea& area, const std::optional<CellArea>& used) {
  // Only the right and bottom edges are cut: rows 5..20, columns 0..3 against used rows 0..10,
  // columns 0..2 gives rows 5..10, columns 0..2; an area starting at row 11 gives nothing.
  if (!used || area.first_row > used->last_row || area.first_col > used->last_col) return std::nullopt;
  CellArea clipped = area;
  clipped.last_row = std::min(area.last_row, used->last_row);
  clipped.last_col = std::min(area.last_col, used->last_col);
  return clipped;
}

CellGrid empty_grid(const CellArea& area) {
  CellGrid grid;
  grid.rows = area.rows();
  grid.cols = area.cols();
  // Widened to size_t before multiplying so rows * cols cannot wrap in 32 bits; the new cells are
  // Null.
  grid.cells.resize(size_t(grid.rows) * grid.cols);
  return grid;
}

void grow(std::optional<CellArea>& area, const CellArea& run) {
  if (!area) {
    area = run;
    return;
  }
  area->first_row = std::min(area->first_row, run.first_row);
  area->first_col = std::min(area->first_col, run.first_col);
  area->last_row = std::max(area->last_row, run.last_row);
  area->last_col = std::max(area->last_col, run.last_col);
}

std::optional<CellArea> common_area(const CellArea& a, const CellArea& b) {
  // Rows 0..5 and 3..9 give 3..5; rows 0..2 and 4..6 give first 4 past last 2, so nothing.
  const CellArea common{std::max(a.first_row, b.first_row), std::max(a.first_col, b.first_col),
                        std::min(a.last_row, b.last_row), std::min(a.last_col, b.last_col)};
  if (common.first_row > common.last_row || common.first_col > common.last_col) return std::nullopt;
  return common;
}

Value formula_without_result() { return Value::not_computed("в файле нет сохранённого результата формулы"); }

std::optional<ClippedArea> Workbook::read_clipped_area(size_t sheet, const CellArea& area, uint64_t max_cells) {
  const std::optional<CellArea> clipped = clip_to_used(area, used_area(sheet));
  if (!clipped) return std::nullopt;
  ClippedArea out{*clipped, {}};
  // The count is taken in 64 bits; past max_cells the clipped area is still returned with an empty
  // grid, so the caller learns its size.
  if (uint64_t(clipped->rows()) * clipped->cols() <= max_cells) out.grid = read_area(sheet, *clipped);
  return out;
}

}  // namespace vers::engine
