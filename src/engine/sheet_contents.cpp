/*
 * Gathers a sheet's cells into runs grouped under row bands while a reader adds them, then serves
 * lookups by row and column. add takes single cells in any order and notes when order breaks;
 * add_run appends repeated runs, reusing the current band when its rows match. push_run checks the
 * limit and grows the used and valued areas. finish has to run before any reading: it sorts the
 * cells when needed and gives array formulas to the cells they cover, and find and for_each_cell
 * then binary-search bands by row and runs by column, which depends on that order.
 */
#include "engine/sheet_contents.h"

#include <algorithm>

#include "engine/limits.h"

namespace vers::engine {

SheetContents::SheetContents(std::string file, std::string sheet) : file_(std::move(file)), sheet_(std::move(sheet)) {}

void SheetContents::start_band(uint32_t first_row, uint32_t last_row) {
  // The band's runs are those pushed from here until the next band starts.
  bands_.push_back(Band{first_row, last_row, runs_.size()});
}

void SheetContents::push_run(uint32_t first_col, uint32_t last_col, Cell cell) {
  // The limit counts runs, not cells, so a repeated run counts once however many cells it covers.
  if (runs_.size() >= limits::kMaxSheetContentsCells) {
    limits::exceeded(file_, "на листе «" + sheet_ + "» больше " + std::to_string(limits::kMaxSheetContentsCells) +
                                " ячеек с данными или формулами");
  }
  // Callers start a band before pushing, so back() always exists here.
  const Band& band = bands_.back();
  const CellArea run{band.first_row, first_col, band.last_row, last_col};
  grow(used_, run);
  // Error values do not widen valued_, because tables read them as empty cells.
  if (!cell.saved.is_error()) grow(valued_, run);
  runs_.push_back(Run{first_col, last_col, std::move(cell)});
}

void SheetContents::add(uint32_t row, uint32_t col, Cell cell) {
  // Only a band of exactly this one row can take the cell; any other band, a multi-row run's
  // included, makes a new band.
  const bool same_row = !bands_.empty() && bands_.back().first_row == row && bands_.back().last_row == row;
  if (same_row) {
    // A column at or left of the previous run's end breaks order: (5,3) and then (5,2) clears
    // in_order_.
    if (runs_.size() > bands_.back().first_run && col <= runs_.back().last_col) in_order_ = false;
  } else {
    // A row at or above the last band's last row also breaks order.
    if (!bands_.empty() && row <= bands_.back().last_row) in_order_ = false;
    start_band(row, row);
  }
  push_run(col, col, std::move(cell));
}

void SheetContents::add_run(uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, Cell cell) {
  if (rows == 0 || cols == 0) return;
  // A run of 3 rows from row 2 ends at row 4.
  const uint32_t last_row = row + (rows - 1), last_col = col + (cols - 1);
  // add_run trusts the order its callers promise and checks none of it.
  if (bands_.empty() || bands_.back().first_row != row || bands_.back().last_row != last_row) start_band(row, last_row);
  push_run(col, last_col, std::move(cell));
}

uint32_t SheetContents::add_formula(WrittenFormula formula) {
  formulas_.push_back(std::move(formula));
  // The index is what a Cell's formula field stores.
  return uint32_t(formulas_.size() - 1);
}

size_t SheetContents::band_end(size_t band) const {
  return band + 1 < bands_.size() ? bands_[band + 1].first_run : runs_.size();
}

// Cells given out of order are cells given one by one: sorted by row and
// column, the last of several at one place kept, one band per row.
void SheetContents::put_in_order() {
  struct Place {
    uint32_t row, col;
    size_t run;
  };
  std::vector<Place> places;
  // Keyed by the band's first row: the out-of-order case holds only add's one-row bands.
  places.reserve(runs_.size());
  for (size_t b = 0; b < bands_.size(); ++b)
    for (size_t r = bands_[b].first_run; r < band_end(b); ++r)
      places.push_back({bands_[b].first_row, runs_[r].first_col, r});
  // A stable sort keeps cells at one place in arrival order, so the last of them is the latest one
  // added.
  std::stable_sort(places.begin(), places.end(),
                   [](const Place& a, const Place& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  std::vector<Run> runs;
  std::vector<Band> bands;
  runs.reserve(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    // a later cell at the same place wins
    if (i + 1 < places.size() && places[i + 1].row == p.row && places[i + 1].col == p.col) continue;
    // Sorted places group by row, so a new band starts at each new row.
    if (bands.empty() || bands.back().first_row != p.row) bands.push_back(Band{p.row, p.row, runs.size()});
    runs.push_back(std::move(runs_[p.run]));
  }
  runs_ = std::move(runs);
  bands_ = std::move(bands);
  in_order_ = true;
}

std::pair<size_t, size_t> SheetContents::bands_over(uint32_t first, uint32_t last) const {
  // bands are in row order and do not overlap
  const auto begin =
      std::partition_point(bands_.begin(), bands_.end(), [&](const Band& b) { return b.last_row < first; });
  const auto end = std::partition_point(begin, bands_.end(), [&](const Band& b) { return b.first_row <= last; });
  return {size_t(begin - bands_.begin()), size_t(end - bands_.begin())};
}

void SheetContents::finish() {
  // Sorting comes first: bands_over and band_end assume bands in row order.
  if (!in_order_) put_in_order();
  for (uint32_t f = 0; f < formulas_.size(); ++f) {
    if (formulas_[f].kind != WrittenFormula::Kind::Array) continue;
    const CellArea& area = formulas_[f].area;
    const auto [begin, end] = bands_over(area.first_row, area.last_row);
    for (size_t b = begin; b < end; ++b) {
      // Only bands lying wholly inside the area's rows qualify, and only runs wholly inside its
      // columns take the array's index, replacing any formula they had.
      if (bands_[b].first_row < area.first_row || bands_[b].last_row > area.last_row) continue;
      for (size_t r = bands_[b].first_run; r < band_end(b); ++r) {
        Run& run = runs_[r];
        if (run.first_col >= area.first_col && run.last_col <= area.last_col) run.cell.formula = f;
      }
    }
  }
}

const SheetContents::Cell* SheetContents::find(uint32_t row, uint32_t col) const {
  auto holds = [&](size_t b) { return b < bands_.size() && bands_[b].first_row <= row && row <= bands_[b].last_row; };
  size_t index = last_band_;
  // The cached band is tried first and then the next one; ++index runs only when the cached band
  // misses.
  if (!holds(index) && !holds(++index)) {
    const auto band = std::partition_point(bands_.begin(), bands_.end(), [&](const Band& b) { return b.last_row < row; });
    // A row that falls between bands or past the last one holds no cell.
    if (band == bands_.end() || band->first_row > row) return nullptr;
    index = size_t(band - bands_.begin());
  }
  last_band_ = index;
  const auto first = runs_.begin() + std::ptrdiff_t(bands_[index].first_run);
  const auto last = runs_.begin() + std::ptrdiff_t(band_end(index));
  // Runs within a band are sorted and disjoint by column, so the first run ending at or after col
  // is the only one that can hold it.
  const auto run = std::partition_point(first, last, [&](const Run& r) { return r.last_col < col; });
  if (run == last || run->first_col > col) return nullptr;
  return &run->cell;
}

std::vector<std::pair<uint32_t, uint32_t>> SheetContents::formula_cells(const CellArea& area) const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for_each_cell(area, [&](uint32_t row, uint32_t col, const Cell& cell) {
    // Cells of a repeated run are each listed at their own place.
    if (cell.formula != kNoFormula) out.emplace_back(row, col);
  });
  return out;
}

}  // namespace vers::engine
