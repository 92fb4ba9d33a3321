// The form workbooks whose saved check results cannot be trusted, as
// make_formula_forms.py writes them: python3-openpyxl saves no results,
// python3-xlsxwriter saves 0 for every one, and the stale forms hold
// results made before the data changed. Computed, the checks come out as
// they stand: the first two fail.
#include <gtest/gtest.h>

#include "engine/formula/evaluator.h"
#include "formula_workbooks.h"

namespace vers::engine::formula_test {
namespace {

using formula::FormulaValue;

struct Form {
  const char* file;
  FormulaValue saved;  // what the file holds for each check result
  bool results_current;  // what the file says of its saved results
};

class FormulaForms : public testing::TestWithParam<Form> {};

TEST_P(FormulaForms, ChecksComputeToWhatTheyReallyAre) {
  OpenBook book(formula_fixture(GetParam().file));
  const size_t sheet = book.sheet("Контроль");
  EXPECT_EQ(book.workbook->saved_results_current(sheet), GetParam().results_current);
  formula::Evaluator evaluator(book.cells);
  const double results[] = {1, 1, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t row = i + 1, result_column = 5;
    const formula::CellContent cell = book.cells.cell(sheet, row, result_column);
    ASSERT_TRUE(cell.formula) << "check " << i + 1;
    EXPECT_EQ(cell.saved, GetParam().saved) << "check " << i + 1;
    EXPECT_EQ(evaluator.compute_cell(sheet, row, result_column), FormulaValue::number(results[i])) << "check " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FormulaForms,
                         testing::Values(Form{"formula_form.openpyxl.xlsx", FormulaValue(), false},
                                         Form{"formula_form.xlsxwriter.xlsx", FormulaValue::number(0), false},
                                         Form{"formula_form.stale.xlsx", FormulaValue::number(0), true},
                                         Form{"formula_form.stale.ods", FormulaValue::number(0), true}),
                         [](const testing::TestParamInfo<Form>& info) {
                           std::string name = info.param.file;
                           name = name.substr(13, name.size() - 13);  // after "formula_form."
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace vers::engine::formula_test
