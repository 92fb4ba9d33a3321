/*
 * Decides for each sheet whether a table's formula cells keep the results the file saved or get
 * computed ones, and writes the computed values into the grid a reader produced. The WorkbookCells
 * and the Evaluator are built on first need and then serve every later call, so a cell is computed
 * once however many tables read it. read_clipped_area either settles the workbook's plain reading
 * or, where every formula is computed, fills the grid from the sheet's contents. Both paths end in
 * put, which in Mode::Everything also counts the cells whose saved results differ from the
 * computed ones.
 */
#include "engine/calculation.h"

#include <algorithm>

#include "engine/formula/evaluator.h"
#include "engine/sheet_contents.h"
#include "engine/workbook_cells.h"

namespace vers::engine {
namespace {

// A computed result as a table holds it: an error value as an empty cell,
// as the readers give a saved one.
Value table_value(const formula::FormulaValue& v) {
  switch (v.kind()) {
    case formula::FormulaValue::Kind::Number: return Value::number(v.as_number());
    case formula::FormulaValue::Kind::Text: return Value::text(v.as_text());
    case formula::FormulaValue::Kind::Boolean: return Value::boolean(v.as_boolean());
    case formula::FormulaValue::Kind::NotComputed: return Value::not_computed(v.reason());
    // Empty and Error both leave the switch and become the default Value, an empty cell.
    case formula::FormulaValue::Kind::Empty:
    case formula::FormulaValue::Kind::Error: break;
  }
  return Value();
}

}  // namespace

Calculation::Calculation(Workbook& workbook, Mode mode, uint64_t max_work)
    : workbook_(workbook), mode_(mode), max_work_(max_work) {}

Calculation::~Calculation() = default;

formula::Evaluator& Calculation::evaluator() {
  if (!evaluator_) {
    // cells_ is made first because the Evaluator is given *cells_ and keeps using it.
    cells_ = std::make_unique<WorkbookCells>(workbook_);
    // A formula that a computed one refers to gives its saved result only
    // while every result saved is to be trusted.
    formula::EvaluationOptions options;
    options.max_work = max_work_;
    options.use_saved_results = mode_ == Mode::WhereNeeded;
    // The loop stops at the first sheet whose saved results are not current, which leaves the flag
    // false: with three sheets and sheet 1 stale, sheet 2 is never asked.
    for (size_t sheet = 0; options.use_saved_results && sheet < workbook_.sheet_names().size(); ++sheet)
      options.use_saved_results = workbook_.saved_results_current(sheet);
    evaluator_ = std::make_unique<formula::Evaluator>(*cells_, options);
  }
  return *evaluator_;
}

bool Calculation::computes_every_formula(size_t sheet) {
  return mode_ == Mode::Everything || !workbook_.saved_results_current(sheet);
}

void Calculation::settle(size_t sheet, const CellArea& area, CellGrid& grid) {
  // The plain readers give a formula without a saved result as a value not
  // computed: those cells are computed in any case.
  const bool missing =
      std::any_of(grid.cells.begin(), grid.cells.end(), [](const Value& v) { return v.is_not_computed(); });
  const bool every_formula = computes_every_formula(sheet);
  // Nothing to compute: the grid stays as read, and the evaluator is not built for this call.
  if (!missing && !every_formula) return;
  // Called only for its effect: put uses cells_ and evaluator_ directly and needs both to exist.
  evaluator();
  if (every_formula) {
    // Only formula cells are visited, so constants keep the values the reader gave.
    for (const auto& [row, col] : cells_->formula_cells(sheet, area)) put(sheet, row, col, area, grid);
    return;
  }
  // Grid position (r, c) maps back to sheet coordinates by adding the area's first row and column.
  for (uint32_t r = 0; r < grid.rows; ++r)
    for (uint32_t c = 0; c < grid.cols; ++c)
      if (grid.at(r, c).is_not_computed()) put(sheet, area.first_row + r, area.first_col + c, area, grid);
}

std::optional<ClippedArea> Calculation::read_clipped_area(size_t sheet, const CellArea& area, uint64_t max_cells) {
  const SheetContents* contents = nullptr;
  if (computes_every_formula(sheet)) {
    evaluator();
    contents = cells_->contents(sheet);
  }
  // contents is still null when cells_ gives none for the sheet; the plain reading is then used.
  if (!contents) {  // the plain reading, settled
    std::optional<ClippedArea> clipped = workbook_.read_clipped_area(sheet, area, max_cells);
    // Settled only when the grid holds one value per cell of the clipped area; a result carrying
    // just the area, with no grid filled, is returned as it is.
    if (clipped && clipped->grid.cells.size() == uint64_t(clipped->area.rows()) * clipped->area.cols())
      settle(sheet, clipped->area, clipped->grid);
    return clipped;
  }
  const std::optional<CellArea> clipped = clip_to_used(area, contents->valued());
  if (!clipped) return std::nullopt;
  ClippedArea out{*clipped, {}};
  // Too many cells: the area comes back with an empty grid, so the caller still learns the extent.
  // For example, 2000 rows by 600 columns is 1,200,000 cells, over a max_cells of 1,000,000.
  if (uint64_t(clipped->rows()) * clipped->cols() > max_cells) return out;
  out.grid = empty_grid(*clipped);
  contents->for_each_cell(*clipped, [&](uint32_t row, uint32_t col, const SheetContents::Cell& cell) {
    // The same slot that put writes for a formula cell; only constants are set through this
    // reference.
    Value& value = out.grid.cells[size_t(row - clipped->first_row) * out.grid.cols + (col - clipped->first_col)];
    if (cell.formula != SheetContents::kNoFormula) put(sheet, row, col, *clipped, out.grid, &cell.saved);
    else value = table_value(cell.saved);
  });
  return out;
}

void Calculation::put(size_t sheet, uint32_t row, uint32_t col, const CellArea& area, CellGrid& grid,
                      const formula::FormulaValue* saved) {
  const formula::FormulaValue computed = evaluator_->compute_cell(sheet, row, col);
  grid.cells[size_t(row - area.first_row) * grid.cols + (col - area.first_col)] = table_value(computed);
  // Comparing with saved results happens only in Mode::Everything and only for results that were
  // actually computed.
  if (mode_ != Mode::Everything || computed.is_not_computed()) return;
  // The set keeps a cell from being compared twice when several tables read it, so count counts
  // each cell once.
  if (!compared_.insert((uint64_t(sheet) << 48) ^ (uint64_t(row) << 16) ^ col).second) return;
  formula::FormulaValue looked_up;
  if (!saved) {
    looked_up = cells_->cell(sheet, row, col).saved;
    saved = &looked_up;
  }
  if (saved->is_empty() || saved->is_not_computed() || formula::same_as_shown(*saved, computed)) return;
  // Only the first kKept (five) differing cells are stored, while count keeps counting every one.
  if (differences_.first.size() < Differences::kKept)
    differences_.first.push_back({workbook_.sheet_names()[sheet], row, col, *saved, computed});
  ++differences_.count;
}

}  // namespace vers::engine
