// Tables over formulas whose saved results cannot be trusted: the form
// workbooks of make_formula_forms.py read as tables, by default (computed
// where the file saved no result or says its results may not be current)
// and with every formula computed (vers-check --recalc), and .xls copies
// patched into stale forms.
#include "engine/calculation.h"

#include <gtest/gtest.h>

#include "biff_patching.h"
#include "engine/table.h"
#include "formula_workbooks.h"
#include "value_printing.h"

namespace vers::engine {
namespace {

using formula::FormulaValue;
using formula_test::formula_fixture;
using Mode = Calculation::Mode;

// The check results of T_Check as a table holds them.
std::vector<Value> results(Workbook& workbook, Calculation& calculation) {
  const Table table = load_table(workbook, "T_Check", calculation);
  std::vector<Value> out;
  for (std::span<const Value> row : table.rows) out.push_back(row[5]);
  return out;
}

const std::vector<Value> kSaved0 = {Value::number(0), Value::number(0), Value::number(0)};
const std::vector<Value> kComputed = {Value::number(1), Value::number(1), Value::number(0)};

struct FormCase {
  const char* file;
  Mode mode;
  std::vector<Value> results;
  size_t differing;  // cells whose saved result differs from the computed
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.file << (c.mode == Mode::Everything ? " --recalc" : ""); }

class CalculatedForms : public testing::TestWithParam<FormCase> {};

TEST_P(CalculatedForms, TablesSeeTheResultsThatHoldForTheForm) {
  const FormCase& c = GetParam();
  auto workbook = open_workbook(formula_fixture(c.file));
  Calculation calculation(*workbook, c.mode);
  EXPECT_EQ(results(*workbook, calculation), c.results);
  EXPECT_EQ(calculation.differences().count, c.differing);
  EXPECT_EQ(calculation.differences().first.size(), c.differing);
  // Data_Adr holds no formula: it reads as it always has.
  const Table elements = load_table(*workbook, "Data_Adr", calculation);
  EXPECT_EQ(elements.rows[0][2], Value::text("0606024"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CalculatedForms,
    testing::Values(
        // no results saved: computed in any case
        FormCase{"formula_form.openpyxl.xlsx", Mode::WhereNeeded, kComputed, 0},
        FormCase{"formula_form.openpyxl.xlsx", Mode::Everything, kComputed, 0},
        // results of 0 in a workbook that asks to be computed on loading
        FormCase{"formula_form.xlsxwriter.xlsx", Mode::WhereNeeded, kComputed, 0},
        FormCase{"formula_form.xlsxwriter.xlsx", Mode::Everything, kComputed, 2},
        // stale results the file does not own to: read as saved, unless
        // every formula is computed
        FormCase{"formula_form.stale.xlsx", Mode::WhereNeeded, kSaved0, 0},
        FormCase{"formula_form.stale.xlsx", Mode::Everything, kComputed, 2},
        FormCase{"formula_form.stale.ods", Mode::WhereNeeded, kSaved0, 0},
        FormCase{"formula_form.stale.ods", Mode::Everything, kComputed, 2},
        // AutoCalculate off
        FormCase{"formula_form.manual.ods", Mode::WhereNeeded, kComputed, 0},
        // current results
        FormCase{"formula_form.xls", Mode::WhereNeeded, kComputed, 0},
        FormCase{"formula_form.xls", Mode::Everything, kComputed, 0}),
    [](const testing::TestParamInfo<FormCase>& info) {
      std::string name = info.param.file;
      name = name.substr(13);  // after "formula_form."
      for (char& ch : name) ch = ch == '.' ? '_' : ch;
      return name + (info.param.mode == Mode::Everything ? "_recalc" : "");
    });

TEST(Calculation, TheDifferencesNameTheirCellsAndValues) {
  auto workbook = open_workbook(formula_fixture("formula_form.stale.xlsx"));
  Calculation calculation(*workbook, Mode::Everything);
  results(*workbook, calculation);
  results(*workbook, calculation);  // a cell read again is counted once
  const Differences& d = calculation.differences();
  ASSERT_EQ(d.count, 2u);
  EXPECT_EQ(d.first[0].sheet, "Контроль");
  EXPECT_EQ(d.first[0].row, 1u);
  EXPECT_EQ(d.first[0].col, 5u);
  EXPECT_EQ(d.first[0].saved, FormulaValue::number(0));
  EXPECT_EQ(d.first[0].computed, FormulaValue::number(1));
  EXPECT_EQ(d.first[1].row, 2u);
}

TEST(Calculation, AResultThatCannotBeComputedSaysWhy) {
  auto workbook = open_workbook(formula_fixture("formula_uncomputable.xlsx"));
  for (Mode mode : {Mode::WhereNeeded, Mode::Everything}) {
    Calculation calculation(*workbook, mode);
    EXPECT_EQ(results(*workbook, calculation),
              (std::vector<Value>{Value::not_computed("функция TEXT не поддерживается"),
                                  Value::not_computed("циклическая ссылка в ячейке Контроль!F3"), Value::number(0)}));
    EXPECT_EQ(calculation.differences().count, 0u);
  }
}

// The form as LibreOffice saves it as .xls, its check results patched to 0
// as if the data had changed since they were computed.
class StaleXls : public PatchableWorkbook {
 public:
  StaleXls() : PatchableWorkbook("formula/formula_form.xls") {
    for (size_t formula : records(0x0006))  // FORMULA: its result, a double at 6
      for (size_t i = 0; i < 8; ++i) bytes[formula + 6 + i] = 0;
  }
  // Excel's word that the sheet was saved without computing: LibreOffice's
  // CALCCOUNT after the sheet's BOF made an UNCALCED record of as many bytes.
  void mark_uncalced(int sheet) { set_u16(record(0x000C, sheet) - 4, 0x005E); }
  std::unique_ptr<Workbook> open() const { return open_workbook_bytes(bytes, "форма.xls"); }
};

TEST(Calculation, AnXlsSavedWithoutComputingIsComputed) {
  StaleXls file;
  {
    auto workbook = file.open();
    EXPECT_TRUE(workbook->saved_results_current(2));
    Calculation saved(*workbook);
    EXPECT_EQ(results(*workbook, saved), kSaved0);
    Calculation everything(*workbook, Mode::Everything);
    EXPECT_EQ(results(*workbook, everything), kComputed);
    EXPECT_EQ(everything.differences().count, 2u);
  }
  file.mark_uncalced(2);  // the sheet of T_Check
  auto workbook = file.open();
  EXPECT_FALSE(workbook->saved_results_current(2));
  EXPECT_TRUE(workbook->saved_results_current(0));
  Calculation calculation(*workbook);
  EXPECT_EQ(results(*workbook, calculation), kComputed);
}

}  // namespace
}  // namespace vers::engine
