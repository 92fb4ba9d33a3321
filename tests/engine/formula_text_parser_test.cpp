// The two text syntaxes into the expression tree: each formula as vers reads
// it (written back in Excel's syntax), the parts that differ between Excel's
// text and OpenFormula, and the texts no parser may accept, with the reason
// it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formula/formula_text.h"
#include "engine/formula/text_parser.h"

namespace vers::engine::formula {
namespace {

// A Cyrillic name needing no quotes, one with a space that must be quoted, and one whose
// apostrophe is doubled inside quotes. Sheet indexes follow this order, so My sheet is sheet 1.
const std::vector<std::string> kSheets = {"Лист1", "My sheet", "It's"};

// Writes the tree back as Excel text, or gives error: and the parser's reason, so each case
// compares one string however parsing goes.
std::string read_excel(const std::string& text) {
  const ParsedFormula f = parse_excel_formula(text, kSheets);
  return f.ok() ? to_excel_text(f.expression, kSheets) : "error: " + f.error;
}

// Also written back in Excel's syntax, so both parsers are checked against one notation.
std::string read_openformula(const std::string& text) {
  const ParsedFormula f = parse_openformula(text, kSheets);
  return f.ok() ? to_excel_text(f.expression, kSheets) : "error: " + f.error;
}

// read_as is the text written back, or for a refusal the start of its reason.
struct Case {
  const char* text;
  const char* read_as;
};

// Spaces, line breaks and the leading = go away, and column letters are upper-cased. .5 prints as
// 0.5, and a sheet found ignoring case prints as stored. An unknown sheet becomes #REF!, another
// workbook's reference prints as [?], and the ~ union prints as a bracketed list.
TEST(FormulaTextParser, ReadsExcelsSyntax) {
  const Case cases[] = {
      {"1+2*3", "1+2*3"},
      {"=(1+2)*3", "(1+2)*3"},
      {"  1 +\r\n 2 ", "1+2"},
      {"-2^2", "-2^2"},
      {"2^3^2", "2^3^2"},
      {"2^-1", "2^-1"},
      {"10-(2-3)", "10-(2-3)"},
      {"50%", "50%"},
      {"1E+308/.5", "1E+308/0.5"},
      {"\"a\"\"b\"&\"\"", "\"a\"\"b\"&\"\""},
      {"A1+$B$2+C$3+$D4", "A1+$B$2+C$3+$D4"},
      {"a1:b2", "A1:B2"},
      {"SUM(A:C)+SUM($2:$3)", "SUM(A:C)+SUM($2:$3)"},
      {"XFD1048576+XFE1", "XFD1048576+XFE1"},  // past the last column, a name
      {"Лист1!A1", "Лист1!A1"},
      {"лист1!A1", "Лист1!A1"},
      {"'My sheet'!$C$3", "'My sheet'!$C$3"},
      {"'It''s'!A1", "'It''s'!A1"},
      {"Лист1:'My sheet'!A1:B2", "Лист1:'My sheet'!A1:B2"},
      {"'Лист1:It''s'!A1", "Лист1:'It''s'!A1"},
      {"[1]Лист1!A1", "[?]A1"},
      {"'C:\\dir\\[Book.xlsx]Sheet 1'!A1", "[?]A1"},
      {"Нет!A1+1", "#REF!+1"},
      {"#REF!A1", "#REF!"},
      {"IF(A1,,2)", "IF(A1,,2)"},
      {"SUM()", "SUM()"},
      {"_xlfn.IFERROR(1/0,2)", "_xlfn.IFERROR(1/0,2)"},
      {"LOG10(100)", "LOG10(100)"},
      {"TRUE+false", "TRUE+FALSE"},
      {"#N/A+#div/0!", "#N/A+#DIV/0!"},
      {"{1,-2;\"a\",TRUE}", "{1,-2;\"a\",TRUE}"},
      {"SUM((A1,B2))", "SUM((A1,B2))"},
      {"A1~B2", "(A1,B2)"},
      {"SUM(A1:B2 B1:C3)", "SUM(A1:B2 B1:C3)"},
      {"A1:INDEX(B1:B9,2)", "A1:INDEX(B1:B9,2)"},
      {"Ставка*2+Лист1!Местное", "Ставка*2+Лист1!Местное"},
      {"A1 = 1", "A1=1"},
      {"1<>2", "1<>2"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_excel(c.text), c.read_as) << c.text;
}

// References sit in brackets with . before the sheet or cell, arguments are separated by ; and
// array rows by |, and ! is intersection. The of:, oooc: and msoxl: prefixes and a bare = are all
// taken. TRUE() stays a call, but inside an array constant it becomes TRUE.
TEST(FormulaTextParser, ReadsOpenFormula) {
  const Case cases[] = {
      {"of:=[.A1]+[$Лист1.B2]", "A1+Лист1!B2"},
      {"of:=SUM([.A1:.B2];[$'My sheet'.$C$3])", "SUM(A1:B2,'My sheet'!$C$3)"},
      {"of:=[$Лист1.A1:$'My sheet'.B2]", "Лист1:'My sheet'!A1:B2"},
      {"of:=[Лист1.A1]", "Лист1!A1"},
      {"of:=SUM([.A:.A]) + SUM([.$1:.$2])", "SUM(A:A)+SUM($1:$2)"},
      {"of:=['file:///book.ods'#$Sheet1.A1]", "[?]A1"},
      {"of:=[.#REF!]+[$#REF!.A1]", "#REF!+#REF!"},
      {"of:={1;2|3;4}", "{1,2;3,4}"},
      {"of:={TRUE();\"x\"}", "{TRUE,\"x\"}"},
      {"of:=SUM([.A1]~[.B1])", "SUM((A1,B1))"},
      {"of:=SUM([.A1:.B2]![.B1:.C3])", "SUM(A1:B2 B1:C3)"},
      {"of:=[.A1]:[.B2]", "A1:B2"},
      {"of:=IF([.A1];;2)", "IF(A1,,2)"},
      {"of:=TRUE()", "TRUE()"},
      {"of:=COM.MICROSOFT.IFERROR(1;2)", "COM.MICROSOFT.IFERROR(1,2)"},
      {"oooc:=[.A1]*2", "A1*2"},
      {"msoxl:=SUM(A1,B1)", "SUM(A1,B1)"},
      {"=[.A1]", "A1"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_openformula(c.text), c.read_as) << c.text;
}

// Neither the _xlfn. prefix nor letter case changes which function a call resolves to. A name no
// function answers to resolves to Unknown and keeps its full text, prefix included.
TEST(FormulaTextParser, KnowsTheFunctionsItCallsWhateverTheirPrefix) {
  for (const char* text : {"IFERROR(1,2)", "_xlfn.IFERROR(1,2)", "iferror(1,2)"}) {
    const ParsedFormula f = parse_excel_formula(text, kSheets);
    ASSERT_TRUE(f.ok()) << text;
    EXPECT_EQ(f.expression.root().function, FunctionId::IfError) << text;
  }
  const ParsedFormula unknown = parse_openformula("of:=ODF.FOOBAR(1)", kSheets);
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown.expression.root().function, FunctionId::Unknown);
  EXPECT_EQ(unknown.expression.text(unknown.expression.root()), "ODF.FOOBAR");
}

TEST(FormulaTextParser, KeepsTheReferencesSheetsAndAnchors) {
  const ParsedFormula f = parse_excel_formula("'My sheet'!B$3", kSheets);
  ASSERT_TRUE(f.ok());
  // A cell point holds the zero-based row, then the column: B$3 gives row 2, column 1. A single
  // cell has equal first and last points.
  const Reference& ref = f.expression.root().ref;
  EXPECT_EQ(ref.sheets, SheetSpan::sheet(1));
  EXPECT_EQ(ref.first, (CellPoint{2, 1, false, true}));
  EXPECT_EQ(ref.first, ref.last);

  // A whole column spans rows 0 to kWholeColumnRows - 1; with no sheet named, the span is the
  // formula's own sheet.
  const ParsedFormula column = parse_openformula("of:=[.$C:.D]", kSheets);
  ASSERT_TRUE(column.ok());
  const Reference& whole = column.expression.root().ref;
  EXPECT_EQ(whole.sheets.kind, SheetSpan::Kind::Own);
  EXPECT_EQ(whole.first, (CellPoint{0, 2, false, false}));
  EXPECT_EQ(whole.last, (CellPoint{kWholeColumnRows - 1, 3, false, true}));
}

TEST(FormulaTextParser, RefusesWhatIsNoFormulaWithItsReason) {
  const Case cases[] = {
      {"1+", "формула оборвана"},
      {"SUM(1", "нет закрывающего «)»"},
      {"\"abc", "текст в кавычках не закрыт"},
      {"1 2", "неожиданный знак «2»"},
      {"1+@A1", "неожиданный знак «@»"},
      {"{1,2;3}", "строки массива разной длины"},
      {"{A1}", "в массиве допустимы только постоянные значения"},
      {"Table1[Column]", "ссылки на таблицы по именам столбцов не поддерживаются"},
      {"#FOO!", "неизвестное значение ошибки"},
      {"'My sheet", "имя листа в кавычках не закрыто"},
      {"1E999", "неверное число"},
  };
  // Each reason is checked as a prefix, since the message may go on after it.
  for (const Case& c : cases) {
    const std::string got = read_excel(c.text);
    EXPECT_TRUE(got.starts_with(std::string("error: ") + c.read_as)) << c.text << " -> " << got;
  }
  EXPECT_TRUE(read_openformula("of:=[.A1").starts_with("error: нет закрывающего «]»"));
  EXPECT_TRUE(read_openformula("of:=[A1]").starts_with("error: неожиданный знак «]»"));
  // ZZZZ is four letters, more than any column takes.
  EXPECT_TRUE(read_openformula("of:=[.ZZZZ1]").starts_with("error: неверная ссылка"));
  // A '$' before no row makes no reference.
  EXPECT_TRUE(read_openformula("of:=[.B$:.C$]").starts_with("error: неверная ссылка"));
  EXPECT_TRUE(read_excel("SUM(B$:C$)").starts_with("error: неожиданный знак «$»"));
}

TEST(FormulaTextParser, KeepsItsBoundsOnNestingAndLength) {
  // Three ways to nest deeply: 300 brackets, 300 unary minuses and 150 ABS calls. All three are
  // refused with the same reason.
  const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
  EXPECT_TRUE(read_excel(deep).starts_with("error: слишком глубокая вложенность")) << read_excel(deep).substr(0, 80);
  const std::string negations = std::string(300, '-') + "1";
  EXPECT_TRUE(read_excel(negations).starts_with("error: слишком глубокая вложенность"));
  const std::string calls = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "ABS(";
    return s + "1" + std::string(150, ')');
  }();
  EXPECT_TRUE(read_excel(calls).starts_with("error: слишком глубокая вложенность"));
  // Grown two characters at a time until it passes kMaxFormulaLength, so it ends one or two
  // characters over.
  std::string long_text = "1";
  while (long_text.size() <= kMaxFormulaLength) long_text += "+1";
  EXPECT_TRUE(read_excel(long_text).starts_with("error: формула длиннее"));

  // A long chain of sums is long, not deep: Excel writes them to 8,192 characters.
  std::string sum = "A1";
  // A2 to A1500 add 1,499 terms, 7,892 characters in all. The text parses and prints back
  // unchanged, so the depth bound does not count a chain of + as nesting.
  for (int i = 2; i <= 1500; ++i) sum += "+A" + std::to_string(i);
  EXPECT_EQ(read_excel(sum), sum);
}

// moved takes rows, then columns: moved(2,1) turns A1 into B3. Absolute parts stay, so $B$2 is
// unchanged, C$3 moves only its column and $D4 only its row. Moving up one row pushes A1 off the
// sheet, which prints as #REF!.
TEST(FormulaTextParser, MovesRelativeReferencesOfACopiedFormula) {
  const ParsedFormula f = parse_excel_formula("A1+$B$2+C$3+$D4+Лист1!E5:F6", kSheets);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(to_excel_text(f.expression.moved(2, 1), kSheets), "B3+$B$2+D$3+$D6+Лист1!F7:G8");
  EXPECT_EQ(to_excel_text(f.expression.moved(-1, 0), kSheets), "#REF!+$B$2+C$3+$D3+Лист1!E4:F5");
}

}  // namespace
}  // namespace vers::engine::formula
