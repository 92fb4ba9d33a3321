// The formula fixtures as the formula tests read them, without the workbook
// readers: each cell's saved value and its formula (text, or BIFF tokens
// decoded here), the sheet names and the defined names. A FixtureBook is the
// evaluator's CellSource over one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/biff_decoder.h"
#include "engine/formula/cell_source.h"
#include "formula_printing.h"

namespace vers::engine::formula_test {

using formula::CellContent;
using formula::FormulaValue;
using formula::ParsedFormula;

inline std::filesystem::path formula_fixture(const std::string& file) {
  return std::filesystem::path(VERS_FIXTURES_DIR) / "formula" / file;
}

struct FixtureCell {
  FormulaValue saved;
  std::string formula_text;          // Office Open XML and OpenDocument
  std::vector<uint8_t> tokens;       // BIFF: the token array and the bytes after it
  std::vector<uint8_t> extra;
  bool has_formula = false;
  bool shared_tokens = false;        // BIFF: the tokens of a shared formula (relative to the cell)
  bool in_array = false;
  uint32_t array_row = 0, array_col = 0;
};

class FixtureBook : public formula::CellSource {
 public:
  enum class Syntax { Excel, OpenFormula, Biff8, Biff5 };

  explicit FixtureBook(Syntax syntax) : syntax_(syntax) {}

  // CellSource
  size_t sheet_count() const override { return sheets_.size(); }
  std::string sheet_name(size_t sheet) const override { return sheets_.at(sheet); }
  std::optional<CellArea> used_area(size_t sheet) override;
  CellContent cell(size_t sheet, uint32_t row, uint32_t col) override;
  const ParsedFormula* defined_name(std::string_view name, size_t sheet) override;

  size_t sheet_index(std::string_view name) const;
  const FixtureCell* find(size_t sheet, uint32_t row, uint32_t col) const;
  // The formula of a cell as the parser or decoder under test reads it.
  const ParsedFormula& parsed(size_t sheet, uint32_t row, uint32_t col);

  // Filled by the readers.
  std::vector<std::string> sheets_;
  std::map<std::tuple<size_t, uint32_t, uint32_t>, FixtureCell> cells_;
  std::vector<std::pair<std::string, ParsedFormula>> names_;
  // BIFF: what the decoder asks of the workbook.
  std::unique_ptr<formula::BiffFormulaContext> biff_context_;
  uint16_t codepage_ = 1252;

 private:
  Syntax syntax_;
  std::map<std::tuple<size_t, uint32_t, uint32_t>, ParsedFormula> parsed_;
};

// Readers of the fixture files; each fails the test (and gives an empty
// book) when a file cannot be read.
std::unique_ptr<FixtureBook> read_ods_fixture(const std::filesystem::path& path);
std::unique_ptr<FixtureBook> read_xlsx_fixture(const std::filesystem::path& path);
// BIFF8 or BIFF5, told by the file: the values of cells without formulas
// come through the engine's own reader.
std::unique_ptr<FixtureBook> read_xls_fixture(const std::filesystem::path& path);

// The whole member of a zip archive; empty (and, when required, a test
// failure) when missing.
std::string zip_member(const std::filesystem::path& archive, const std::string& member, bool required = true);

// The value as Excel shows it in the fixture's notes: TRUE, 3, #NUM!, text.
FormulaValue value_from_note(std::string_view text);

// True when two results agree as the spreadsheet shows them: numbers to
// 15 significant digits, texts exactly, the same error, both not computed.
bool same_result(const FormulaValue& a, const FormulaValue& b);

}  // namespace vers::engine::formula_test
