// vers-check over forms whose saved check results cannot be trusted (the
// forms of tests/fixtures/formula/make_formula_forms.py): by default the
// formulas without saved results, and those of a workbook that says its
// results may not be current, are computed; with --recalc every formula the
// queries read is, and the cells whose saved results differ are named. A
// check that can be neither read nor computed is a failed one, and says why.
#include <gtest/gtest.h>

#include "cli/batch_bench.h"

namespace vers::cli {
namespace {

using testing::Outcome;
using Bench = testing::BatchBench;

const std::string kTitle = "Наименование формы: Сведения о численности работников";
const std::string kOrganisation = "Организация: ООО «Ромашка»";
const std::vector<std::string> kTwoFail = {kTitle, kOrganisation, "Раздел 1, строка 02: женщин больше общей численности",
                                           "Раздел 1: проверка, которая не проходит никогда"};
const std::vector<std::string> kNoneFail = {kTitle, kOrganisation, "Ошибки в документе не найдены."};
const std::string kTwoFailLine = "ОШИБКИ\t{}\tформа 0606024, не выполнено проверок: 2\n";
const std::string kStaleCells =
    "РАСХОЖДЕНИЯ\t{}\tсохранённые результаты формул расходятся с вычисленными, ячеек: 2; "
    "Контроль!F2: сохранено 0, вычислено 1; Контроль!F3: сохранено 0, вычислено 1\n";

struct FormCase {
  const char* name;
  const char* file;  // in fixtures/formula
  bool recalc;
  int status;
  std::string lines;  // the document's lines on standard output; {} stands for its path
  std::vector<std::string> report;  // its report block between the date and completion lines
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class BatchFormulasTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(BatchFormulasTest, ReportsTheChecksAsTheyStand) {
  const FormCase& c = GetParam();
  Bench bench;
  const std::string path = testing::fixture(std::string("formula/") + c.file);
  std::vector<std::string> args{path};
  if (c.recalc) args.insert(args.begin(), "--recalc");
  const Outcome o = bench.run(args);
  EXPECT_EQ(o.status, c.status);
  std::string lines = c.lines;
  for (size_t at; (at = lines.find("{}")) != std::string::npos;) lines.replace(at, 2, path);
  const bool failed = lines.starts_with("ОШИБКИ");
  std::string summary = "ИТОГ\tдокументов: 1, верно: " + std::string(failed ? "0" : "1") +
                        ", с ошибками: " + (failed ? "1" : "0") + ", неизвестных: 0";
  if (c.recalc) summary += ", с расхождениями: " + std::string(lines.find("РАСХОЖДЕНИЯ") != std::string::npos ? "1" : "0");
  EXPECT_EQ(o.out, lines + summary + "\tотчёт: " + bench.default_report + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(testing::read_bytes(bench.default_report), testing::report_bytes({testing::known_block(path, 0, c.report)}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BatchFormulasTest,
    ::testing::Values(
        // python3-openpyxl saves no results: they are computed
        FormCase{"NoResultsSaved", "formula_form.openpyxl.xlsx", false, 1, kTwoFailLine, kTwoFail},
        // python3-xlsxwriter saves 0 and asks for computing on loading
        FormCase{"ComputeOnLoading", "formula_form.xlsxwriter.xlsx", false, 1, kTwoFailLine, kTwoFail},
        FormCase{"ComputeOnLoadingRecalculated", "formula_form.xlsxwriter.xlsx", true, 1, kTwoFailLine + kStaleCells,
                 kTwoFail},
        // stale results the workbook does not own to: what the file saved,
        // unless every formula is computed
        FormCase{"Stale", "formula_form.stale.xlsx", false, 0, "ВЕРНО\t{}\tформа 0606024, ошибок не найдено\n",
                 kNoneFail},
        FormCase{"StaleRecalculated", "formula_form.stale.xlsx", true, 1, kTwoFailLine + kStaleCells, kTwoFail},
        FormCase{"StaleOdsRecalculated", "formula_form.stale.ods", true, 1, kTwoFailLine + kStaleCells, kTwoFail},
        // LibreOffice's AutoCalculate off
        FormCase{"NotComputedByItself", "formula_form.manual.ods", false, 1, kTwoFailLine, kTwoFail},
        // results that hold: nothing differs
        FormCase{"CurrentRecalculated", "formula_form.xls", true, 1, kTwoFailLine, kTwoFail},
        // checks vers cannot compute fail, saying why
        FormCase{"Uncomputable", "formula_uncomputable.xlsx", false, 1,
                 "ОШИБКИ\t{}\tформа 0606024, не выполнено проверок: 2, из них не вычислено: 2\n",
                 {kTitle, kOrganisation,
                  "Раздел 1: проверка, ссылающаяся на себя (результат не вычислен: циклическая ссылка в ячейке "
                  "Контроль!F3)",
                  "Раздел 1: проверка с функцией TEXT (результат не вычислен: функция TEXT не поддерживается)"}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(BatchFormulasHelp, DescribesRecalculation) {
  Bench bench;
  const Outcome o = bench.run({"--help"});
  for (const char* word : {"--recalc", "РАСХОЖДЕНИЯ", "из них не вычислено"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace vers::cli
