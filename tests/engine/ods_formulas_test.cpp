// The formulas of OpenDocument sheets as the reader gives them to the
// evaluator: table:formula with the result saved beside it (an empty text
// result has no value type, a missing result no paragraph either), error
// results, matrices, a sheet's own names, and the settings' word on whether
// the saved results are current.
#include <gtest/gtest.h>

#include "engine/formula/evaluator.h"
#include "engine/workbook_cells.h"
#include "xml_test_support.h"

namespace vers::engine {
namespace {

using formula::FormulaValue;

std::unique_ptr<Workbook> open_book(const std::string& body, const std::string& settings = "") {
  std::vector<xml_test::Member> members = xml_test::ods_members(xml_test::ods_content(body));
  if (!settings.empty()) members.push_back({"settings.xml", settings});
  return open_workbook_bytes(xml_test::make_zip(members), "книга.ods");
}

std::string cell(const char* attributes, const char* inside = "") {
  return std::string("<table:table-cell ") + attributes + ">" + inside + "</table:table-cell>";
}

const std::string kSheet =
    "<table:table table:name='Лист1'><table:table-row>" +
    cell("office:value-type='float' office:value='2'") +
    cell("table:formula='of:=[.A1]*2' office:value-type='float' office:value='4'", "<text:p>4</text:p>") +
    cell("table:formula='of:=&quot;&quot;'", "<text:p/>") +  // an empty text result
    cell("table:formula='of:=[.A1]+1'") +                    // no result saved
    cell("table:formula='of:=1/0' office:value-type='string' office:string-value='' calcext:value-type='error'",
         "<text:p>#DIV/0!</text:p>") +
    cell("table:formula='of:=SQRT(-1)' office:value-type='float' office:value='0' calcext:value-type='error'",
         "<text:p>Err:502</text:p>") +
    "</table:table-row><table:table-row>" +
    cell("table:formula='of:=[.A1:.B1]*10' table:number-matrix-columns-spanned='2' table:number-matrix-rows-spanned='1' "
         "office:value-type='float' office:value='20'",
         "<text:p>20</text:p>") +
    "<table:covered-table-cell office:value-type='float' office:value='40'><text:p>40</text:p></table:covered-table-cell>" +
    cell("table:formula='of:=Своё+1'") +
    "</table:table-row>"
    "<table:named-expressions><table:named-range table:name='Своё' table:base-cell-address='$Лист1.$A$1' "
    "table:cell-range-address='$Лист1.$B$1'/></table:named-expressions></table:table>"
    "<table:named-expressions><table:named-range table:name='Своё' table:base-cell-address='$Лист1.$A$1' "
    "table:cell-range-address='$Лист1.$A$1'/></table:named-expressions>";

TEST(OdsFormulas, FormulasWithTheirSavedResults) {
  auto book = open_book(kSheet);
  WorkbookCells cells(*book);
  EXPECT_EQ(cells.cell(0, 0, 1).saved, FormulaValue::number(4));
  EXPECT_EQ(cells.cell(0, 0, 2).saved, FormulaValue::text(""));
  EXPECT_EQ(cells.cell(0, 0, 3).saved, FormulaValue());
  EXPECT_EQ(cells.cell(0, 0, 4).saved, FormulaValue::error(formula::ErrorCode::DivideByZero));
  EXPECT_EQ(cells.cell(0, 0, 5).saved, FormulaValue::error(formula::ErrorCode::Value));  // LibreOffice's own code
  for (uint32_t col = 1; col <= 5; ++col) EXPECT_TRUE(cells.cell(0, 0, col).formula) << col;
  const formula::CellContent covered = cells.cell(0, 1, 1);
  EXPECT_TRUE(covered.in_array);
  EXPECT_EQ(covered.array_col, 0u);

  formula::Evaluator evaluator(cells);
  EXPECT_EQ(evaluator.compute_cell(0, 0, 3), FormulaValue::number(3));
  EXPECT_EQ(evaluator.compute_cell(0, 1, 1), FormulaValue::number(40));
  // the sheet's own name, not the workbook's of the same name
  EXPECT_EQ(evaluator.compute_cell(0, 1, 2), FormulaValue::number(5));

  // As the tables read the cells: the empty text stays a text, the formula
  // without a result is to be computed, errors read as empty cells.
  xml_test::expect_grid(book->read_area(0, CellArea{0, 2, 0, 5}),
                        {{xml_test::txt(""), formula_without_result(), Value(), Value()}});
}

TEST(OdsFormulas, TheSettingsSayWhetherTheResultsAreCurrent) {
  auto settings = [](const char* value) {
    return std::string(
               "<?xml version='1.0'?><office:document-settings "
               "xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
               "xmlns:config='urn:oasis:names:tc:opendocument:xmlns:config:1.0'><office:settings>"
               "<config:config-item-set config:name='ooo:configuration-settings'>"
               "<config:config-item config:name='AutoCalculate' config:type='boolean'>") +
           value + "</config:config-item></config:config-item-set></office:settings></office:document-settings>";
  };
  EXPECT_TRUE(open_book(kSheet)->saved_results_current(0));
  EXPECT_TRUE(open_book(kSheet, settings("true"))->saved_results_current(0));
  EXPECT_FALSE(open_book(kSheet, settings("false"))->saved_results_current(0));
}

}  // namespace
}  // namespace vers::engine
