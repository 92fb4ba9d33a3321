// A workbook held in memory for the evaluator's tests and the formula
// fuzzer: cells set to values or to formulas in Excel's syntax, and defined
// names, on named sheets.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/case_fold.h"
#include "engine/formula/cell_source.h"
#include "engine/formula/text_parser.h"
#include "formula_printing.h"

namespace vers::engine::formula {

// The smallest area holding the sheet's cells of a map keyed by (sheet, row,
// column); nothing when it has none.
template <typename Cells>
std::optional<CellArea> used_area_of(const Cells& cells, size_t sheet) {
  std::optional<CellArea> used;
  for (const auto& [key, cell] : cells) {
    const auto& [s, r, c] = key;
    if (s != sheet) continue;
    if (!used) used = CellArea{r, c, r, c};
    used->first_row = std::min(used->first_row, r);
    used->first_col = std::min(used->first_col, c);
    used->last_row = std::max(used->last_row, r);
    used->last_col = std::max(used->last_col, c);
  }
  return used;
}

class MemoryBook : public CellSource {
 public:
  explicit MemoryBook(std::vector<std::string> sheets) : sheets_(std::move(sheets)) {}

  // A constant.
  void set(size_t sheet, uint32_t row, uint32_t col, FormulaValue value) { cells_[{sheet, row, col}].saved = std::move(value); }

  // A formula, with the result the file would have saved (Empty: none).
  void set_formula(size_t sheet, uint32_t row, uint32_t col, const std::string& text, FormulaValue saved = {}) {
    Cell& c = cells_[{sheet, row, col}];
    c.formula = std::make_unique<ParsedFormula>(parse_excel_formula(text, sheets_));
    c.saved = std::move(saved);
  }

  void define(const std::string& name, const std::string& text) {
    names_.emplace_back(name, std::make_unique<ParsedFormula>(parse_excel_formula(text, sheets_)));
  }

  size_t sheet_count() const override { return sheets_.size(); }
  std::string sheet_name(size_t sheet) const override { return sheets_.at(sheet); }

  std::optional<CellArea> used_area(size_t sheet) override { return used_area_of(cells_, sheet); }

  CellContent cell(size_t sheet, uint32_t row, uint32_t col) override {
    ++reads;
    CellContent content;
    const auto it = cells_.find({sheet, row, col});
    if (it == cells_.end()) return content;
    content.saved = it->second.saved;
    content.formula = it->second.formula.get();
    return content;
  }

  const ParsedFormula* defined_name(std::string_view name, size_t) override {
    for (const auto& [n, f] : names_)
      if (equal_ignoring_case(n, name)) return f.get();
    return nullptr;
  }

  size_t reads = 0;  // cells asked for

 private:
  struct Cell {
    FormulaValue saved;
    std::unique_ptr<ParsedFormula> formula;
  };
  std::vector<std::string> sheets_;
  std::map<std::tuple<size_t, uint32_t, uint32_t>, Cell> cells_;
  std::vector<std::pair<std::string, std::unique_ptr<ParsedFormula>>> names_;
};

}  // namespace vers::engine::formula
