#include "engine/sheet/cell_runs.h"

namespace vers::engine::sheet {
namespace {

// What the runs of one sheet may hold: beyond it, the area is read again.
constexpr size_t kMaxRuns = size_t(1) << 18;
constexpr size_t kMaxTextBytes = size_t(16) << 20;

}  // namespace

void fill(CellGrid& grid, const CellArea& grid_area, const CellArea& run, const Value& value) {
  const std::optional<CellArea> cells = common_area(run, grid_area);
  if (!cells) return;
  for (uint32_t r = cells->first_row;; ++r) {
    for (uint32_t c = cells->first_col;; ++c) {
      grid.cells[size_t(r - grid_area.first_row) * grid.cols + (c - grid_area.first_col)] = value;
      if (c == cells->last_col) break;  // it may be the largest uint32_t
    }
    if (r == cells->last_row) break;
  }
}

void CellRuns::add(const CellArea& run, const Value& value) {
  grow(used_, run);
  if (!complete_) return;
  if (value.is_text()) text_bytes_ += value.as_text().size();
  if (runs_.size() >= kMaxRuns || text_bytes_ > kMaxTextBytes) {
    complete_ = false;
    runs_ = {};
    return;
  }
  runs_.push_back({run, value});
}

CellGrid CellRuns::grid(const CellArea& area) const {
  CellGrid grid = empty_grid(area);
  for (const Run& run : runs_) fill(grid, area, run.area, run.value);
  return grid;
}

}  // namespace vers::engine::sheet
