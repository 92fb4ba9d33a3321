// The differential test against LibreOffice: several hundred formulas over
// fixture cells, computed and saved by LibreOffice as .ods, .xlsx and .xls
// (and the .ods saved by Gnumeric as BIFF5). vers parses each file's own
// formulas (OpenFormula text, Excel text, BIFF8 and BIFF5 tokens), computes
// every one with all saved results set aside, and must agree with
// LibreOffice's result, or with the note beside the formula where Excel's
// result differs or vers cannot compute it. make_formula_fixtures.py writes
// the fixtures.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/formula/evaluator.h"
#include "engine/formula/formula_text.h"
#include "formula_fixture_books.h"

namespace vers::engine::formula_test {
namespace {

using formula::Evaluator;

constexpr uint32_t kFormulaColumn = 1;  // column A the formula's text, B the formula, C the note
const std::string kNotComputed = "не вычислено";
const std::string kExcelNote = "Excel: ";

struct Format {
  const char* file;
  const char* name;
  std::unique_ptr<FixtureBook> (*read)(const std::filesystem::path&);
  // Gnumeric writes a value for a formula BIFF5 cannot hold (whole
  // columns, an unknown name).
  bool values_for_some_formulas = false;
};

const Format kFormats[] = {
    {"formula_oracle.ods", "OpenFormula", read_ods_fixture},
    {"formula_oracle.xlsx", "ExcelText", read_xlsx_fixture},
    {"formula_oracle.xls", "Biff8", read_xls_fixture},
    {"formula_oracle.biff7.xls", "Biff5", read_xls_fixture, true},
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

// What vers read of a cell's formula, in Excel's syntax.
std::string read_as(FixtureBook& book, size_t sheet, uint32_t row, uint32_t col) {
  const formula::ParsedFormula& f = book.parsed(sheet, row, col);
  return f.ok() ? formula::to_excel_text(f.expression, book.sheets_) : "(" + f.error + ")";
}

// LibreOffice's saved results, the reference for every format.
FixtureBook& reference() {
  static const std::unique_ptr<FixtureBook> book = read_ods_fixture(formula_fixture("formula_oracle.ods"));
  return *book;
}

std::string text_of(const FixtureBook& book, size_t sheet, uint32_t row, uint32_t col) {
  const FixtureCell* c = book.find(sheet, row, col);
  return c && c->saved.is_text() ? c->saved.as_text() : std::string();
}

class FormulaOracle : public testing::TestWithParam<Format> {};

TEST_P(FormulaOracle, EveryFormulaComputesAsTheSpreadsheetDid) {
  FixtureBook& ref = reference();
  const std::unique_ptr<FixtureBook> book = GetParam().read(formula_fixture(GetParam().file));
  const size_t sheet = book->sheet_index("Формулы");
  const size_t ref_sheet = ref.sheet_index("Формулы");
  Evaluator evaluator(*book);
  size_t checked = 0, values = 0;
  for (uint32_t row = 0; ref.find(ref_sheet, row, kFormulaColumn); ++row) {
    const std::string source = text_of(ref, ref_sheet, row, 0);
    const std::string note = text_of(ref, ref_sheet, row, 2);
    const FixtureCell* cell = book->find(sheet, row, kFormulaColumn);
    if (!cell || !cell->has_formula) {
      if (!GetParam().values_for_some_formulas)
        ADD_FAILURE() << "row " << row + 1 << " " << source << ": no formula in " << GetParam().file;
      ++values;
      continue;
    }
    if (const Rewritten* r = rewritten(GetParam().name, source)) {
      EXPECT_EQ(read_as(*book, sheet, row, kFormulaColumn), r->read_as) << "row " << row + 1 << " " << source;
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
    const FormulaValue expected = note.starts_with(kExcelNote) ? value_from_note(note.substr(kExcelNote.size()))
                                                                : ref.find(ref_sheet, row, kFormulaColumn)->saved;
    EXPECT_TRUE(same_result(got, expected))
        << "row " << row + 1 << " " << source << " (read as " << read_as(*book, sheet, row, kFormulaColumn) << "): vers "
        << describe(got) << ", expected " << describe(expected);
  }
  EXPECT_GT(checked, 500u);
  EXPECT_LT(values, 10u);
}

TEST_P(FormulaOracle, ArrayFormulasFillTheirRanges) {
  FixtureBook& ref = reference();
  const std::unique_ptr<FixtureBook> book = GetParam().read(formula_fixture(GetParam().file));
  const size_t sheet = book->sheet_index("Массивы");
  const size_t ref_sheet = ref.sheet_index("Массивы");
  Evaluator evaluator(*book);
  size_t checked = 0;
  for (const auto& [key, cell] : ref.cells_) {
    const auto [s, row, col] = key;
    if (s != ref_sheet || !cell.in_array) continue;
    const FormulaValue got = evaluator.compute_cell(sheet, row, col);
    ++checked;
    EXPECT_TRUE(same_result(got, cell.saved))
        << "cell " << row + 1 << ":" << col + 1 << ": vers " << describe(got) << ", LibreOffice " << describe(cell.saved);
  }
  EXPECT_GT(checked, 10u);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormulaOracle, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

}  // namespace
}  // namespace vers::engine::formula_test
