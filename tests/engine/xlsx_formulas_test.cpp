// The formulas of Office Open XML sheets as the reader gives them to the
// evaluator: <f> in its kinds (one cell, shared, array, data table), the
// result saved beside it or missing, the workbook's word on whether its
// saved results are current, and names of one sheet.
#include <gtest/gtest.h>

#include "engine/formula/evaluator.h"
#include "engine/formula/formula_text.h"
#include "engine/workbook_cells.h"
#include "xml_test_support.h"

namespace vers::engine {
namespace {

using formula::FormulaValue;

std::unique_ptr<Workbook> open_book(const std::string& sheet_data, const std::string& workbook_elements = "") {
  return open_workbook_bytes(xml_test::make_zip(xml_test::xlsx_members(sheet_data, "", workbook_elements)),
                             "книга.xlsx");
}

std::string formula_at(WorkbookCells& cells, uint32_t row, uint32_t col) {
  const formula::ParsedFormula* f = cells.cell(0, row, col).formula;
  if (!f) return "(нет формулы)";
  return f->ok() ? formula::to_excel_text(f->expression, std::vector<std::string>{"S"}) : "(" + f->error + ")";
}

TEST(XlsxFormulas, EachKindOfFormulaWithItsSavedResult) {
  auto book = open_book(
      "<row r='1'><c r='A1'><v>2</v></c><c r='B1'><f t='shared' ref='B1:B3' si='0'>A1*10</f><v>20</v></c>"
      "<c r='C1' t='e'><f>1/0</f><v>#DIV/0!</v></c><c r='D1'><f>A1+1</f></c></row>"
      "<row r='2'><c r='A2'><v>3</v></c><c r='B2'><f t='shared' si='0'/><v>30</v></c>"
      "<c r='C2'><f t='array' ref='C2:D2'>A1:B1*2</f><v>4</v></c><c r='D2'><v>40</v></c></row>"
      "<row r='3'><c r='B3'><f t='shared' si='0'/><v>0</v></c>"
      "<c r='C3'><f t='dataTable' ref='C3:C4' dt2D='0' dtr='0' r1='A1'/><v>1</v></c></row>");
  WorkbookCells cells(*book);
  EXPECT_EQ(formula_at(cells, 0, 1), "A1*10");
  EXPECT_EQ(formula_at(cells, 1, 1), "A2*10");  // the shared formula moved to its cell
  EXPECT_EQ(formula_at(cells, 2, 1), "A3*10");
  EXPECT_EQ(formula_at(cells, 0, 0), "(нет формулы)");
  EXPECT_EQ(cells.cell(0, 0, 2).saved, FormulaValue::error(formula::ErrorCode::DivideByZero));
  EXPECT_EQ(cells.cell(0, 0, 3).saved, FormulaValue());  // no result saved
  EXPECT_EQ(cells.cell(0, 1, 1).saved, FormulaValue::number(30));
  const formula::CellContent member = cells.cell(0, 1, 3);
  EXPECT_TRUE(member.in_array);
  EXPECT_EQ(member.array_row, 1u);
  EXPECT_EQ(member.array_col, 2u);
  EXPECT_EQ(formula_at(cells, 1, 3), "A1:B1*2");

  formula::Evaluator evaluator(cells);
  EXPECT_EQ(evaluator.compute_cell(0, 2, 1), FormulaValue::number(0));  // A3 is empty
  EXPECT_EQ(evaluator.compute_cell(0, 1, 3), FormulaValue::number(40));
  EXPECT_EQ(evaluator.compute_cell(0, 0, 3), FormulaValue::number(3));
  EXPECT_EQ(evaluator.compute_cell(0, 2, 2), FormulaValue::not_computed("функция TABLE не поддерживается"));

  // As the tables read the cells: the formula without a result is to be
  // computed, the error reads as an empty cell.
  xml_test::expect_grid(book->read_area(0, CellArea{0, 2, 0, 3}), {{Value(), formula_without_result()}});
}

TEST(XlsxFormulas, TheWorkbookSaysWhetherItsResultsAreCurrent) {
  const struct {
    const char* calc;
    bool current;
  } cases[] = {
      {"", true},
      {"<calcPr calcId='191029'/>", true},
      {"<calcPr calcId='124519' fullCalcOnLoad='1'/>", false},  // xlsxwriter, openpyxl
      {"<calcPr fullCalcOnLoad='true'/>", false},
      {"<calcPr fullCalcOnLoad='0'/>", true},
      {"<calcPr calcCompleted='0'/>", false},
      {"<calcPr calcMode='manual'/>", true},  // computed before saving all the same
      {"<calcPr calcMode='manual' calcOnSave='0'/>", false},
      {"<calcPr calcMode='auto' calcOnSave='0'/>", true},
  };
  for (const auto& c : cases) {
    auto book = open_book("<row r='1'><c r='A1'><v>1</v></c></row>", c.calc);
    EXPECT_EQ(book->saved_results_current(0), c.current) << c.calc;
  }
}

TEST(XlsxFormulas, ASheetsOwnNameComesFirst) {
  auto book = open_book("<row r='1'><c r='A1'><v>1</v></c><c r='B1'><v>2</v></c><c r='C1'><f>Число*10</f></c></row>",
                        "<definedNames><definedName name='Число'>S!$A$1</definedName>"
                        "<definedName name='Число' localSheetId='0'>S!$B$1</definedName></definedNames>");
  WorkbookCells cells(*book);
  formula::Evaluator evaluator(cells);
  EXPECT_EQ(evaluator.compute_cell(0, 0, 2), FormulaValue::number(20));
}

}  // namespace
}  // namespace vers::engine
