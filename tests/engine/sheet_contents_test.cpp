// A sheet's contents as the readers fill them and the evaluator looks cells
// up in them: cells in any order, runs of repeated cells, array formulas
// spread over their areas.
#include "engine/sheet_contents.h"

#include <gtest/gtest.h>

#include "formula_printing.h"

namespace vers::engine {
namespace {

using formula::FormulaValue;
using Cell = SheetContents::Cell;

Cell number(double v, uint32_t formula = SheetContents::kNoFormula) { return {FormulaValue::number(v), formula}; }

// The saved number at a place, or -1 for an empty cell.
double at(const SheetContents& c, uint32_t row, uint32_t col) {
  const Cell* cell = c.find(row, col);
  return cell ? cell->saved.as_number() : -1;
}

TEST(SheetContents, CellsInAnyOrderTheLastAtAPlaceKept) {
  SheetContents c("книга.xls", "Лист1");
  c.add(5, 2, number(1));
  c.add(0, 7, number(2));
  c.add(5, 0, number(3));
  c.add(5, 2, number(4));  // the same place again
  c.add(0, 1, number(5));
  c.finish();
  EXPECT_EQ(at(c, 5, 2), 4);
  EXPECT_EQ(at(c, 0, 7), 2);
  EXPECT_EQ(at(c, 5, 0), 3);
  EXPECT_EQ(at(c, 0, 1), 5);
  EXPECT_EQ(at(c, 5, 1), -1);
  EXPECT_EQ(at(c, 3, 3), -1);
  EXPECT_EQ(at(c, 6, 2), -1);
  EXPECT_EQ(c.used(), (CellArea{0, 0, 5, 7}));
}

TEST(SheetContents, RunsOfRepeatedCellsStayRuns) {
  SheetContents c("книга.ods", "Лист1");
  c.add_run(0, 1, 0, 3, number(1));
  c.add_run(0, 1, 5, 1, number(2));
  // a row repeated down to the sheet's last row costs one run
  c.add_run(1, (1u << 24) - 1, 2, 2, number(3));
  c.finish();
  EXPECT_EQ(at(c, 0, 2), 1);
  EXPECT_EQ(at(c, 0, 3), -1);
  EXPECT_EQ(at(c, 0, 5), 2);
  EXPECT_EQ(at(c, 1, 2), 3);
  EXPECT_EQ(at(c, (1u << 24) - 1, 3), 3);
  EXPECT_EQ(at(c, 500, 1), -1);
  EXPECT_EQ(c.used(), (CellArea{0, 0, (1u << 24) - 1, 5}));
}

TEST(SheetContents, FormulaCellsAndArrays) {
  SheetContents c("книга.xlsx", "Лист1");
  WrittenFormula array;
  array.kind = WrittenFormula::Kind::Array;
  array.text = "A1:A2*2";
  array.area = CellArea{0, 1, 1, 2};
  const uint32_t f = c.add_formula(array);
  const uint32_t g = c.add_formula(WrittenFormula{WrittenFormula::Kind::Cell, "B1+1", 0, CellArea{3, 0, 3, 0}});
  c.add(0, 1, number(2, f));
  c.add(0, 2, number(4));  // the array's other cells hold their values only
  c.add(1, 1, number(6));
  c.add(1, 3, number(7));  // beside the array
  c.add(3, 0, number(3, g));
  c.finish();
  EXPECT_EQ(c.find(0, 2)->formula, f);
  EXPECT_EQ(c.find(1, 1)->formula, f);
  EXPECT_EQ(c.find(1, 3)->formula, SheetContents::kNoFormula);
  EXPECT_EQ(c.formula_cells(CellArea{0, 0, 10, 10}),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}, {1, 1}, {3, 0}}));
  EXPECT_EQ(c.formula_cells(CellArea{1, 0, 3, 1}), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {3, 0}}));
  EXPECT_EQ(c.formula(g).text, "B1+1");
}

TEST(SheetContents, ARunReachingOutOfAnArrayKeepsItsOwn) {
  SheetContents c("книга.ods", "Лист1");
  WrittenFormula array;
  array.kind = WrittenFormula::Kind::Array;
  array.area = CellArea{0, 0, 0, 1};
  const uint32_t f = c.add_formula(array);
  c.add_run(0, 1, 0, 1, number(1, f));
  c.add_run(0, 1, 1, 3, number(0));  // from inside the array past its end
  c.finish();
  EXPECT_EQ(c.find(0, 1)->formula, SheetContents::kNoFormula);
  EXPECT_EQ(c.formula_cells(CellArea{0, 0, 0, 5}), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
}

}  // namespace
}  // namespace vers::engine
