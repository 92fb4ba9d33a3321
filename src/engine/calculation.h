// Where a table meets formulas: the results the file saved are read as
// they are, except where they cannot be trusted. A formula cell whose file
// saved no result, and every formula cell of a sheet whose file says its
// results may not be current, gets the result vers computes, as if the file
// had saved it; with Mode::Everything every formula cell a table reads is
// computed, whatever was saved, and the cells whose saved results differ
// from the computed ones are counted. One per open workbook, shared by its
// tables: each cell is computed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/formula/evaluator.h"
#include "engine/formula/formula_value.h"
#include "engine/workbook.h"

namespace vers::engine {

class WorkbookCells;

// A formula cell whose saved result differs from the one computed.
struct RecalculatedCell {
  std::string sheet;  // the sheet's name
  uint32_t row = 0;
  uint32_t col = 0;
  formula::FormulaValue saved;
  formula::FormulaValue computed;
};

// The differing cells met: how many, and the first few.
struct Differences {
  static constexpr size_t kKept = 5;
  size_t count = 0;
  std::vector<RecalculatedCell> first;
};

class Calculation {
 public:
  static constexpr uint64_t kDefaultWork = formula::EvaluationOptions{}.max_work;
  enum class Mode {
    WhereNeeded,  // only where the file saved no result, or says its results may not be current
    Everything,   // every formula cell a table reads
  };

  // max_work bounds the work of all its computations together
  // (formula::EvaluationOptions): past it, results are not computed.
  explicit Calculation(Workbook& workbook, Mode mode = Mode::WhereNeeded, uint64_t max_work = kDefaultWork);
  ~Calculation();
  Calculation(const Calculation&) = delete;
  Calculation& operator=(const Calculation&) = delete;

  // grid holds the values of area of the sheet as the workbook reads them;
  // the formula cells among them that are to be computed get their computed
  // values (an error value reads as an empty cell, as a saved one does; a
  // result vers cannot compute as a value not computed, with the reason).
  void settle(size_t sheet, const CellArea& area, CellGrid& grid);

  // Workbook::read_clipped_area, settled. Where every formula of the sheet
  // is to be computed, the sheet's contents, which that needs, give the
  // values, and the sheet is not read twice.
  std::optional<ClippedArea> read_clipped_area(size_t sheet, const CellArea& area, uint64_t max_cells);

  // Mode::Everything: the formula cells settled whose saved result differs
  // from the computed one, as the spreadsheet shows them. A cell without a
  // saved result, or whose result vers could not compute, is none of them.
  const Differences& differences() const { return differences_; }

 private:
  formula::Evaluator& evaluator();
  bool computes_every_formula(size_t sheet);
  // Computes the cell into grid (which holds area); saved: its saved
  // result, when the caller has it at hand.
  void put(size_t sheet, uint32_t row, uint32_t col, const CellArea& area, CellGrid& grid,
           const formula::FormulaValue* saved = nullptr);

  Workbook& workbook_;
  Mode mode_;
  uint64_t max_work_;
  std::unique_ptr<WorkbookCells> cells_;
  std::unique_ptr<formula::Evaluator> evaluator_;
  Differences differences_;
  std::unordered_set<uint64_t> compared_;  // cells already held to their saved results
};

}  // namespace vers::engine
