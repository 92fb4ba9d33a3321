// The form workbooks whose saved check results cannot be trusted, as
// make_formula_forms.py writes them: python3-openpyxl saves no results,
// python3-xlsxwriter saves 0 for every one, and the stale forms hold
// results made before the data changed. Computed, the checks come out as
// they stand: the first two fail.
#include <gtest/gtest.h>

#include "engine/formula/evaluator.h"
#include "formula_fixture_books.h"

namespace vers::engine::formula_test {
namespace {

struct Form {
  const char* file;
  std::unique_ptr<FixtureBook> (*read)(const std::filesystem::path&);
  FormulaValue saved;  // what the file holds for each check result
};

class FormulaForms : public testing::TestWithParam<Form> {};

TEST_P(FormulaForms, ChecksComputeToWhatTheyReallyAre) {
  const std::unique_ptr<FixtureBook> book = GetParam().read(formula_fixture(GetParam().file));
  const size_t sheet = book->sheet_index("Контроль");
  formula::Evaluator evaluator(*book);
  const double results[] = {1, 1, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t row = i + 1, result_column = 5;
    const FixtureCell* cell = book->find(sheet, row, result_column);
    ASSERT_TRUE(cell && cell->has_formula) << "check " << i + 1;
    EXPECT_EQ(cell->saved, GetParam().saved) << "check " << i + 1;
    EXPECT_EQ(evaluator.compute_cell(sheet, row, result_column), FormulaValue::number(results[i])) << "check " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FormulaForms,
                         testing::Values(Form{"formula_form.openpyxl.xlsx", read_xlsx_fixture, FormulaValue()},
                                         Form{"formula_form.xlsxwriter.xlsx", read_xlsx_fixture, FormulaValue::number(0)},
                                         Form{"formula_form.stale.xlsx", read_xlsx_fixture, FormulaValue::number(0)},
                                         Form{"formula_form.stale.ods", read_ods_fixture, FormulaValue::number(0)}),
                         [](const testing::TestParamInfo<Form>& info) {
                           std::string name = info.param.file;
                           name = name.substr(13, name.size() - 13);  // after "formula_form."
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace vers::engine::formula_test
