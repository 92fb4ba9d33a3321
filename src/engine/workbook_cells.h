// The evaluator's view of an open workbook, for every format alike: a
// sheet's contents are read the first time one of its cells is asked for,
// a formula is parsed the first time it is computed, and the defined names
// are parsed when first looked up. A sheet that cannot be read gives every
// one of its cells as "not computed", with the reason, so that a
// computation never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/formula/cell_source.h"
#include "engine/workbook.h"

namespace vers::engine {

class SheetContents;

class WorkbookCells final : public formula::CellSource {
 public:
  explicit WorkbookCells(Workbook& workbook);
  ~WorkbookCells() override;
  WorkbookCells(const WorkbookCells&) = delete;
  WorkbookCells& operator=(const WorkbookCells&) = delete;

  size_t sheet_count() const override;
  std::string sheet_name(size_t sheet) const override;
  std::optional<CellArea> used_area(size_t sheet) override;
  formula::CellContent cell(size_t sheet, uint32_t row, uint32_t col) override;
  const formula::ParsedFormula* defined_name(std::string_view name, size_t sheet) override;

  // The places of the cells inside the area that have a formula, row by row.
  std::vector<std::pair<uint32_t, uint32_t>> formula_cells(size_t sheet, const CellArea& area);

  // The sheet's contents, read on the first ask; nullptr when they cannot
  // be read.
  const SheetContents* contents(size_t sheet);

 private:
  struct Sheet;
  struct Name;
  Sheet& sheet(size_t index);
  const formula::ParsedFormula& parsed(Sheet& sheet, uint32_t formula);
  const formula::ParsedFormula* name_formula(Name& name);

  Workbook& workbook_;
  std::vector<std::unique_ptr<Sheet>> sheets_;  // each read when first asked for
  // The defined names: the workbook's, read when first looked up, and those
  // each sheet read keeps among its cells.
  std::vector<Name> names_;
  bool names_read_ = false;
};

}  // namespace vers::engine
