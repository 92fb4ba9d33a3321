// The differential test against LibreOffice: several hundred formulas over
// fixture cells, computed and saved by LibreOffice as .ods, .xlsx and .xls
// (and the .ods saved by Gnumeric as BIFF5). Each file is opened as vers
// opens any workbook, and every formula the reader gives (OpenFormula text,
// Excel text, BIFF8 and BIFF5 tokens) is computed with all saved results
// set aside; it must agree with LibreOffice's result, or with the note
// beside the formula where Excel's result differs or vers cannot compute
// it. make_formula_fixtures.py writes the fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/formula/evaluator.h"
#include "engine/formula/formula_text.h"
#include "formula_workbooks.h"

namespace vers::engine::formula_test {
namespace {

using formula::Evaluator;
using formula::FormulaValue;

constexpr uint32_t kFormulaColumn = 1;  // column A the formula's text, B the formula, C the note
const std::string kNotComputed = "не вычислено";
const std::string kExcelNote = "Excel: ";

struct Format {
  const char* file;
  const char* name;
  // Gnumeric writes a value for a formula BIFF5 cannot hold (whole
  // columns, an unknown name).
  bool values_for_some_formulas = false;
};

const Format kFormats[] = {
    {"formula_oracle.ods", "OpenFormula"},
    {"formula_oracle.xlsx", "ExcelText"},
    {"formula_oracle.xls", "Biff8"},
    {"formula_oracle.biff7.xls", "Biff5", true},
};

// Formulas a writer saved as another formula: vers must read what the file
// holds (here in Excel's syntax), whatever it computes to.
struct Rewritten {
  const char* format;
  const char* source;
  const char* read_as;
};

const Rewritten kRewritten[] = {
    // LibreOffice writes a formula it cannot express in BIFF8 as #N/A, a
    // whole row (wider than BIFF8's 256 columns) as #REF!, and an unknown
    // name as its text.
    {"Biff8", "=AND()=0", "#N/A"},
    {"Biff8", "=ISNA(#N/A)", "#N/A"},
    {"Biff8", "=#DIV/0!+1", "#N/A"},
    {"Biff8", "=IFERROR(#VALUE!,\"v\")", "#N/A"},
    {"Biff8", "=ISERR(#N/A)", "#N/A"},
    {"Biff8", "=FOOBAR(1)", "#N/A"},
    {"Biff8", "=ISERROR(FOOBAR(1))", "#N/A"},
    {"Biff8", "=IF(0,FOOBAR(1),7)", "#N/A"},
    {"Biff8", "=SUM(Данные!1:2)", "SUM(#REF!)"},
    {"Biff8", "=НетТакогоИмени+1", "\"неттакогоимени\"+1"},
    {"Biff8", "=ISERROR(НетТакогоИмени)", "ISERROR(\"неттакогоимени\")"},
    // Gnumeric writes a function newer than BIFF5 as a call of a name
    // without its arguments, AND() with one left-out argument, and a
    // #DIV/0! it read from OpenDocument as #NAME?.
    {"Biff5", "=AND()=0", "AND()=0"},
    {"Biff5", "=SUMIFS(Данные!H1:H10,Данные!G1:G10,\">0\",Данные!B1:B10,\">1\")", "_xlfn.SUMIFS()"},
    {"Biff5", "=SUMIFS(Данные!H1:H10,Данные!G1:G10,\"*a*\")", "_xlfn.SUMIFS()"},
    {"Biff5", "=SUMIFS(Данные!H1:H10,Данные!B1:B10,\">0\",Данные!B1:B10,\"<3\")", "_xlfn.SUMIFS()"},
    {"Biff5", "=SUMIFS(Данные!H1:H10,Данные!G1:G10,\"<>\")", "_xlfn.SUMIFS()"},
    {"Biff5", "=COUNTIFS(Данные!G1:G10,\">0\",Данные!H1:H10,\">5\")", "_xlfn.COUNTIFS()"},
    {"Biff5", "=COUNTIFS(Данные!B1:B10,\">0\",Данные!B1:B10,\"<3\")", "_xlfn.COUNTIFS()"},
    {"Biff5", "=COUNTIFS(Данные!G1:G10,\"*p*\",Данные!H1:H10,\"<4\")", "_xlfn.COUNTIFS()"},
    {"Biff5", "=AVERAGEIF(Данные!G1:G10,\">0\",Данные!H1:H10)", "_xlfn.AVERAGEIF()"},
    {"Biff5", "=AVERAGEIF(Данные!B1:B10,\">100\")", "_xlfn.AVERAGEIF()"},
    {"Biff5", "=AVERAGEIFS(Данные!H1:H10,Данные!G1:G10,\"*a*\")", "_xlfn.AVERAGEIFS()"},
    {"Biff5", "=#DIV/0!+1", "#NAME?+1"},
};

const Rewritten* rewritten(const char* format, const std::string& source) {
  for (const Rewritten& r : kRewritten)
    if (r.format == std::string_view(format) && source == r.source) return &r;
  return nullptr;
}

// The value as Excel shows it in the fixture's notes: TRUE, 3, #NUM!, text.
FormulaValue value_from_note(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return FormulaValue::text(std::string(text.substr(1, text.size() - 2)));
  if (text == "TRUE" || text == "FALSE") return FormulaValue::boolean(text == "TRUE");
  if (const auto code = formula::error_from_text(text)) return FormulaValue::error(*code);
  char* end = nullptr;
  const std::string s(text);
  const double v = std::strtod(s.c_str(), &end);
  if (!s.empty() && end == s.c_str() + s.size()) return FormulaValue::number(v);
  return FormulaValue::text(s);
}

// What vers read of a cell's formula, in Excel's syntax.
std::string read_as(OpenBook& book, size_t sheet, uint32_t row, uint32_t col) {
  const formula::ParsedFormula* f = book.cells.cell(sheet, row, col).formula;
  if (!f) return "(no formula)";
  return f->ok() ? formula::to_excel_text(f->expression, book.workbook->sheet_names()) : "(" + f->error + ")";
}

// LibreOffice's saved results, the reference for every format.
OpenBook& reference() {
  static OpenBook book(formula_fixture("formula_oracle.ods"));
  return book;
}

std::string text_of(OpenBook& book, size_t sheet, uint32_t row, uint32_t col) {
  const FormulaValue saved = book.cells.cell(sheet, row, col).saved;
  return saved.is_text() ? saved.as_text() : std::string();
}

// The format's file and its evaluator, beside the reference.
class FormulaOracle : public testing::TestWithParam<Format> {
 protected:
  OpenBook& ref = reference();
  OpenBook book{formula_fixture(GetParam().file)};
  Evaluator evaluator{book.cells};
};

TEST_P(FormulaOracle, EveryFormulaComputesAsTheSpreadsheetDid) {
  const size_t sheet = book.sheet("Формулы");
  const size_t ref_sheet = ref.sheet("Формулы");
  size_t checked = 0, values = 0;
  const uint32_t last_row = ref.cells.used_area(ref_sheet).value_or(CellArea{}).last_row;
  for (uint32_t row = 0; row <= last_row; ++row) {
    const formula::CellContent expected_cell = ref.cells.cell(ref_sheet, row, kFormulaColumn);
    if (!expected_cell.formula) continue;
    const std::string source = text_of(ref, ref_sheet, row, 0);
    const std::string note = text_of(ref, ref_sheet, row, 2);
    if (!book.cells.cell(sheet, row, kFormulaColumn).formula) {
      if (!GetParam().values_for_some_formulas)
        ADD_FAILURE() << "row " << row + 1 << " " << source << ": no formula in " << GetParam().file;
      ++values;
      continue;
    }
    if (const Rewritten* r = rewritten(GetParam().name, source)) {
      EXPECT_EQ(read_as(book, sheet, row, kFormulaColumn), r->read_as) << "row " << row + 1 << " " << source;
      continue;
    }
    const FormulaValue got = evaluator.compute_cell(sheet, row, kFormulaColumn);
    ++checked;
    if (note == kNotComputed) {
      EXPECT_TRUE(got.is_not_computed()) << "row " << row + 1 << " " << source << ": " << describe(got);
      if (got.is_not_computed()) {
        EXPECT_EQ(got.reason().find("не разобрана"), std::string::npos) << source << ": " << got.reason();
      }
      continue;
    }
    const FormulaValue expected =
        note.starts_with(kExcelNote) ? value_from_note(note.substr(kExcelNote.size())) : expected_cell.saved;
    EXPECT_TRUE(formula::same_as_shown(got, expected))
        << "row " << row + 1 << " " << source << " (read as " << read_as(book, sheet, row, kFormulaColumn)
        << "): vers " << describe(got) << ", expected " << describe(expected);
  }
  EXPECT_GT(checked, 500u);
  EXPECT_LT(values, 10u);
}

TEST_P(FormulaOracle, ArrayFormulasFillTheirRanges) {
  const size_t sheet = book.sheet("Массивы");
  const size_t ref_sheet = ref.sheet("Массивы");
  size_t checked = 0;
  const std::optional<CellArea> used = ref.cells.used_area(ref_sheet);
  ASSERT_TRUE(used);
  for (const auto& [row, col] : ref.cells.formula_cells(ref_sheet, *used)) {
    const formula::CellContent expected = ref.cells.cell(ref_sheet, row, col);
    if (!expected.in_array) continue;
    // the reader must give the cell as part of its array, not as a value
    EXPECT_TRUE(book.cells.cell(sheet, row, col).in_array) << "cell " << row + 1 << ":" << col + 1;
    const FormulaValue got = evaluator.compute_cell(sheet, row, col);
    ++checked;
    EXPECT_TRUE(formula::same_as_shown(got, expected.saved))
        << "cell " << row + 1 << ":" << col + 1 << ": vers " << describe(got) << ", LibreOffice "
        << describe(expected.saved);
  }
  EXPECT_GT(checked, 10u);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormulaOracle, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

}  // namespace
}  // namespace vers::engine::formula_test
