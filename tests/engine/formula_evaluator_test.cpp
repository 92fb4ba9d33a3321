// What the evaluator does beyond the functions the oracle checks: it reads
// only the cells a result needs, ends circular references and very long
// chains of cells without running out of stack, never lets a result it
// could not compute look like one (not even through IFERROR), uses the
// saved results when asked to, and keeps its bounds.
#include <gtest/gtest.h>

#include <string>

#include "engine/formula/evaluator.h"
#include "formula_memory_book.h"

namespace vers::engine::formula {
namespace {

FormulaValue number(double v) { return FormulaValue::number(v); }

// One sheet "Лист1"; each test puts its cells in column A from row 1 and its
// formula in column C.
class Evaluation : public testing::Test {
 protected:
  MemoryBook book{{"Лист1", "Лист2"}};

  FormulaValue compute(const std::string& formula, uint32_t row = 0) {
    book.set_formula(0, row, 2, formula);
    Evaluator evaluator(book);
    return evaluator.compute_cell(0, row, 2);
  }
};

TEST_F(Evaluation, ReadsOnlyTheCellsAResultNeeds) {
  for (uint32_t r = 0; r < 100; ++r) book.set_formula(0, r, 0, "1/0");
  book.set(0, 0, 1, number(5));
  EXPECT_EQ(compute("IF(B1>0,B1*2,SUM(A1:A100))"), number(10));
  EXPECT_LT(book.reads, 5u);
}

TEST_F(Evaluation, FollowsReferencesThroughFormulasOnceEach) {
  book.set(0, 0, 0, number(2));
  book.set_formula(0, 1, 0, "A1*3");
  book.set_formula(1, 0, 0, "Лист1!A2+Лист1!A2");
  EXPECT_EQ(compute("Лист2!A1+A2"), number(18));
  book.reads = 0;
  Evaluator evaluator(book);
  book.set_formula(0, 9, 2, "A2+A2+A2+A2");
  EXPECT_EQ(evaluator.compute_cell(0, 9, 2), number(24));
  EXPECT_EQ(book.reads, 3u);  // C10, A2 once, A1
}

TEST_F(Evaluation, EmptyCellsAreZeroOrEmptyTextAsTheContextWants) {
  const std::pair<const char*, FormulaValue> cases[] = {
      {"A1", number(0)},
      {"A1+1", number(1)},
      {"A1&\"x\"", FormulaValue::text("x")},
      {"A1=\"\"", FormulaValue::boolean(true)},
      {"A1=0", FormulaValue::boolean(true)},
      {"A1=FALSE", FormulaValue::boolean(true)},
      {"ISBLANK(A1)", FormulaValue::boolean(true)},
      {"LEN(A1)", number(0)},
      {"IF(TRUE,A1)", number(0)},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(compute(formula), expected) << formula;
}

TEST_F(Evaluation, EndsCircularReferencesAsNotComputed) {
  book.set_formula(0, 0, 0, "A2+1");
  book.set_formula(0, 1, 0, "A1+1");
  const FormulaValue v = compute("A1");
  ASSERT_TRUE(v.is_not_computed()) << describe(v);
  EXPECT_NE(v.reason().find("циклическая ссылка в ячейке Лист1!A"), std::string::npos) << v.reason();
  // no function may catch it: the spreadsheet shows a result of its own
  EXPECT_TRUE(compute("IFERROR(A1,0)").is_not_computed());
  EXPECT_TRUE(compute("ISERROR(A1)").is_not_computed());
  EXPECT_TRUE(compute("C1", 0).is_not_computed());  // a cell that refers to itself
}

TEST_F(Evaluation, AReferenceNeverFollowedIsNoCycle) {
  book.set_formula(0, 0, 0, "IF(TRUE,1,A2)");
  book.set_formula(0, 1, 0, "A1+1");
  EXPECT_EQ(compute("A2"), number(2));
}

TEST_F(Evaluation, ComputesLongChainsOfCellsWithoutDeepStacks) {
  constexpr uint32_t kLength = 30000;
  book.set(0, 0, 0, number(1));
  for (uint32_t r = 1; r < kLength; ++r) book.set_formula(0, r, 0, "A" + std::to_string(r) + "+1");
  EXPECT_EQ(compute("A" + std::to_string(kLength)), number(kLength));

  // the same chain closed into a loop ends, as a circular reference
  book.set_formula(0, 0, 0, "A" + std::to_string(kLength) + "+1");
  const FormulaValue loop = compute("A" + std::to_string(kLength / 2));
  ASSERT_TRUE(loop.is_not_computed()) << describe(loop);
  EXPECT_NE(loop.reason().find("циклическая ссылка"), std::string::npos) << loop.reason();
}

TEST_F(Evaluation, ComputesLongChainsThroughNames) {
  // B2 = Шаг1+1, B3 = Шаг2+1, ... where name Шагr is B(r)*1: computing the last
  // puts off cells while names are being computed, and no name is left
  // marked as if it referred to itself
  constexpr uint32_t kLength = 2000;
  book.set(0, 0, 1, number(1));
  for (uint32_t r = 1; r < kLength; ++r) {
    book.define("Шаг" + std::to_string(r), "Лист1!$B$" + std::to_string(r) + "*1");
    book.set_formula(0, r, 1, "Шаг" + std::to_string(r) + "+1");
  }
  EXPECT_EQ(compute("B" + std::to_string(kLength)), number(kLength));
}

TEST_F(Evaluation, ComputesLongSumsWithoutDeepStacks) {
  std::string sum = "A1";
  for (int r = 2; r <= 3000; ++r) sum += "+A" + std::to_string(r);
  for (uint32_t r = 0; r < 3000; ++r) book.set(0, r, 0, number(1));
  EXPECT_EQ(compute(sum), number(3000));
}

TEST_F(Evaluation, SaysWhyAResultIsNotComputed) {
  book.set_formula(0, 0, 0, "SUM(1,");
  book.set_formula(0, 1, 0, "FOOBAR(1)");
  const std::pair<const char*, const char*> cases[] = {
      {"FOOBAR(1)", "функция FOOBAR не поддерживается"},
      {"_xlfn.TEXTJOIN(\",\",TRUE,A1)", "функция TEXTJOIN не поддерживается"},
      {"IFERROR(FOOBAR(1),0)", "функция FOOBAR не поддерживается"},
      {"ISERROR(FOOBAR(1))", "функция FOOBAR не поддерживается"},
      {"SUM(A2:A3)", "функция FOOBAR не поддерживается"},
      {"COUNT(A2:A3)", "функция FOOBAR не поддерживается"},
      {"COUNTIF(A1:A3,\">0\")", "формула в ячейке Лист1!A1 не разобрана: формула оборвана"},
      {"[1]Лист1!A1+1", "ссылка на другую книгу"},
      {"A1", "формула в ячейке Лист1!A1 не разобрана"},
  };
  for (const auto& [formula, reason] : cases) {
    const FormulaValue v = compute(formula);
    ASSERT_TRUE(v.is_not_computed()) << formula << ": " << describe(v);
    EXPECT_NE(v.reason().find(reason), std::string::npos) << formula << ": " << v.reason();
  }
  // a branch not taken does not matter
  EXPECT_EQ(compute("IF(FALSE,FOOBAR(1),7)"), number(7));
  EXPECT_EQ(compute("AND(FALSE,1/0)"), FormulaValue::error(ErrorCode::DivideByZero));
}

TEST_F(Evaluation, UsesSavedResultsOnlyWhenAskedAndOnlyWhereTheFileHasThem) {
  book.set_formula(0, 0, 0, "1+1", number(5));  // a stale saved result
  book.set_formula(0, 1, 0, "1+2");             // none saved
  book.set_formula(0, 0, 2, "A1*10+A2");
  EXPECT_EQ(Evaluator(book).compute_cell(0, 0, 2), number(23));
  Evaluator trusting(book, {.use_saved_results = true});
  EXPECT_EQ(trusting.compute_cell(0, 0, 2), number(53));
  // the cell asked for is computed whatever it saved
  EXPECT_EQ(trusting.compute_cell(0, 0, 0), number(2));
}

TEST_F(Evaluation, ResolvesDefinedNames) {
  book.set(0, 0, 0, number(4));
  book.set(0, 1, 0, number(6));
  book.define("Итого", "Лист1!$A$1:$A$2");
  book.define("Ставка", "0.5");
  book.define("Петля", "Петля+1");
  book.define("Сломано", "1+");
  EXPECT_EQ(compute("SUM(Итого)*ставка"), number(5));
  EXPECT_EQ(compute("Нет+1"), FormulaValue::error(ErrorCode::Name));
  const FormulaValue loop = compute("Петля");
  ASSERT_TRUE(loop.is_not_computed());
  EXPECT_NE(loop.reason().find("ссылается само на себя"), std::string::npos) << loop.reason();
  EXPECT_TRUE(compute("Сломано").is_not_computed());
}

TEST_F(Evaluation, IntersectsAnAreaWithTheFormulasRowOrColumn) {
  for (uint32_t r = 0; r < 5; ++r) book.set(0, r, 0, number(r + 1));
  EXPECT_EQ(compute("A1:A5*10", 2), number(30));
  EXPECT_EQ(compute("A1:A5*10", 7), FormulaValue::error(ErrorCode::Value));
  EXPECT_EQ(compute("SUMPRODUCT(A1:A5*10)", 7), number(150));
}

TEST_F(Evaluation, StopsAtItsBoundOfWork) {
  for (uint32_t r = 0; r < 1000; ++r) book.set(0, r, 0, number(1));
  book.set_formula(0, 0, 2, "SUM(A1:A1000)+SUM(A1:A1000)");
  Evaluator bounded(book, {.max_work = 1500});
  const FormulaValue v = bounded.compute_cell(0, 0, 2);
  ASSERT_TRUE(v.is_not_computed()) << describe(v);
  EXPECT_EQ(v.reason(), "вычисление слишком велико");
  EXPECT_EQ(Evaluator(book).compute_cell(0, 0, 2), number(2000));
}

TEST_F(Evaluation, KeepsArraysWithinBounds) {
  for (const char* formula : {"SUMPRODUCT(A1:A3000000)", "SUMPRODUCT(A1:A3000*Лист2!B1:ZZ1)"}) {
    const FormulaValue v = compute(formula);
    ASSERT_TRUE(v.is_not_computed()) << formula;
    EXPECT_NE(v.reason().find("слишком большой массив"), std::string::npos) << formula << ": " << v.reason();
  }
  EXPECT_EQ(compute("LEN(REPT(\"ab\",30000)&REPT(\"ab\",30000)&REPT(\"ab\",30000))"), FormulaValue::error(ErrorCode::Value));
  // a whole column is read only where the sheet has cells
  book.set(0, 3, 0, number(2));
  book.reads = 0;
  EXPECT_EQ(compute("SUM(A:A)+COUNTIF(A:A,\"\")"), number(2 + (kWholeColumnRows - 1)));
  EXPECT_LT(book.reads, 10u);
}

}  // namespace
}  // namespace vers::engine::formula
