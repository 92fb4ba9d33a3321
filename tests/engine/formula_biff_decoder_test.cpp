// BIFF formula tokens into the expression tree, on token arrays built by
// hand for what the fixtures' writers do not show: relative references of
// shared formulas, 3-D references into other and deleted sheets, the
// functions Excel 2007 added, array constants, BIFF5's own layouts, and
// token arrays that are cut short or do not add up.
#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/formula/biff_decoder.h"
#include "engine/formula/formula_text.h"

namespace vers::engine::formula {
namespace {

// Sheet names the printer puts in front of 3-D references. Index 0 is "Лист1" and index 1 is
// "Other", matching the sheet numbers TestContext returns, so EXTERNSHEET entry 1 prints as
// "Other!".
const std::vector<std::string> kSheets = {"Лист1", "Other"};

// EXTERNSHEET entries: 0 and 1 the two sheets, 2 both, 3 another workbook,
// 4 a deleted sheet. Names: 1 "Ставка", 2 "_xlfn.IFERROR".
class TestContext : public BiffFormulaContext {
 public:
  // Any index from 4 up falls to Missing. So entry 4 in the cases reads as "#REF!", while entry 3
  // reads as "[?]" because it is another workbook.
  SheetSpan biff8_sheets(uint16_t index) const override {
    switch (index) {
      case 0: return SheetSpan::sheet(0);
      case 1: return SheetSpan::sheet(1);
      case 2: return {SheetSpan::Kind::Sheets, 0, 1};
      case 3: return {SheetSpan::Kind::OtherWorkbook};
      default: return {SheetSpan::Kind::Missing};
    }
  }
  // A positive extern index means another workbook; zero or negative means this one. With a
  // negative first sheet the span is Missing; otherwise first and last are passed on unchanged.
  // This is why 0xFF,0xFF (−1) in the BIFF5 cases reads as a sheet of this workbook and 2 reads as
  // "[?]".
  SheetSpan biff5_sheets(int16_t extern_index, int16_t first, int16_t last) const override {
    if (extern_index > 0) return {SheetSpan::Kind::OtherWorkbook};
    if (first < 0) return {SheetSpan::Kind::Missing};
    return {SheetSpan::Kind::Sheets, uint32_t(first), uint32_t(last)};
  }
  // Only numbers 1 and 2 answer. Name number 9 in the cases gets nullopt and prints "#NAME?".
  std::optional<std::string> defined_name(uint16_t number) const override {
    if (number == 1) return "Ставка";
    if (number == 2) return "_xlfn.IFERROR";
    return std::nullopt;
  }
  // Only the pair (3, 1) answers, which gives the case "_xlfn.SUMIFS(1)" for a tNameX on
  // EXTERNSHEET entry 3.
  std::optional<std::string> external_name(uint16_t extern_index, uint16_t number) const override {
    if (extern_index == 3 && number == 1) return "_xlfn.SUMIFS";
    return std::nullopt;
  }
};

using Bytes = std::vector<uint8_t>;

// Token bytes: each argument one byte.
Bytes tokens(std::initializer_list<int> bytes) {
  // Each int is cut to its low byte, so arguments must lie in 0..255. Multi-byte fields are
  // written low byte first; for example 0xF4, 0x01 is function number 500.
  Bytes out;
  for (int b : bytes) out.push_back(uint8_t(b));
  return out;
}

// Takes the left side by value and appends to that copy, so a chain such as number(2.5) +
// tokens({...}) builds one stream without changing its operands.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A double's eight bytes, little-endian.
Bytes double_bytes(double v) {
  Bytes out;
  // bit_cast keeps the exact bits of the double, so the decoder must read back the same value; the
  // low byte is pushed first.
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  return out;
}

// tNum
Bytes number(double v) { return Bytes{0x1F} + double_bytes(v); }

// Holds what a decode depends on besides the tokens: dialect, the formula's own cell (relative
// references of shared formulas count from it) and the bytes after the tokens (array constants).
// The defaults are BIFF8 at A1 with no extra bytes.
struct Decode {
  BiffDialect dialect = BiffDialect::Biff8;
  uint32_t row = 0, col = 0;
  Bytes extra;

  DecodedBiffFormula run(const Bytes& t) const {
    BiffFormula in;
    in.tokens = t;
    in.extra = extra;
    in.dialect = dialect;
    // The codepage is used for BIFF5 byte strings; the BIFF5 case with bytes 0xC0 0xC1 expects
    // "АБ" under it.
    in.codepage = 1251;
    in.row = row;
    in.col = col;
    return decode_biff_formula(in, TestContext());
  }
  // A refusal becomes "error: " plus the decoder's message, so good and bad token arrays can be
  // checked by the same string comparison.
  std::string text(const Bytes& t) const {
    const DecodedBiffFormula d = run(t);
    if (d.kind != DecodedBiffFormula::Kind::Formula) return "error: " + d.formula.error;
    return to_excel_text(d.formula.expression, kSheets);
  }
};

struct Case {
  Bytes tokens;
  const char* read_as;
};

TEST(FormulaBiffDecoder, ReadsBiff8Tokens) {
  const Case cases[] = {
      {tokens({0x1E, 1, 0, 0x1E, 2, 0, 0x03}), "1+2"},
      {number(2.5) + tokens({0x1E, 3, 0, 0x07}), "2.5^3"},
      {tokens({0x17, 3, 0, 'a', 'b', 'c'}), "\"abc\""},
      {tokens({0x17, 2, 1, 0x2F, 0x04, 0x11, 0x04}), "\"ЯБ\""},
      {tokens({0x1D, 1, 0x1C, 0x07, 0x08}), "TRUE&#DIV/0!"},
      {tokens({0x1E, 1, 0, 0x16, 0x1E, 2, 0, 0x42, 3, 1, 0}), "IF(1,,2)"},
      {tokens({0x24, 4, 0, 2, 0}), "$C$5"},
      {tokens({0x44, 4, 0, 2, 0xC0}), "C5"},
      {tokens({0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0x40}), "A1:B$2"},
      {tokens({0x3A, 1, 0, 0, 0, 0, 0}), "Other!$A$1"},
      {tokens({0x3B, 2, 0, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0}), "Лист1:Other!A1:A2"},
      {tokens({0x3A, 3, 0, 0, 0, 0, 0}), "[?]$A$1"},
      {tokens({0x3A, 4, 0, 0, 0, 0, 0}), "#REF!"},
      {tokens({0x3C, 0, 0, 0, 0, 0, 0}), "#REF!"},
      {tokens({0x2A, 0, 0, 0, 0, 0x2B, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}), "(#REF!,#REF!)"},
      {tokens({0x23, 1, 0, 0, 0, 0x1E, 2, 0, 0x05}), "Ставка*2"},
      {tokens({0x23, 9, 0, 0, 0}), "#NAME?"},
      {tokens({0x23, 2, 0, 0, 0, 0x1E, 1, 0, 0x1E, 2, 0, 0x42, 3, 0xFF, 0}), "_xlfn.IFERROR(1,2)"},
      {tokens({0x39, 3, 0, 1, 0, 0, 0, 0x1E, 1, 0, 0x42, 2, 0xFF, 0}), "_xlfn.SUMIFS(1)"},
      {number(2.5) + tokens({0x1E, 0, 0, 0x21, 27, 0}), "ROUND(2.5,0)"},
      {tokens({0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x22, 3, 4, 0}), "SUM(1,2,3)"},
      {tokens({0x1E, 1, 0, 0x42, 1, 0xF4, 0x01}), "№500(1)"},
      {tokens({0x1E, 3, 0, 0x19, 0x10, 0, 0}), "SUM(3)"},
      // CHOOSE as Excel writes it: a jump table after the index, a jump after each choice
      {tokens({0x1E, 2, 0, 0x19, 0x04, 2, 0, 6, 0, 10, 0, 14, 0, 0x17, 1, 0, 'a', 0x19, 0x08, 9, 0,
               0x17, 1, 0, 'b', 0x19, 0x08, 3, 0, 0x42, 3, 100, 0}),
       "CHOOSE(2,\"a\",\"b\")"},
      {tokens({0x19, 0x40, 0, 1, 0x1E, 5, 0, 0x15, 0x12, 0x14}), "(+5)%"},
      {tokens({0x1E, 1, 0, 0x13}), "-1"},
      {tokens({0x29, 7, 0, 0x3A, 1, 0, 0, 0, 0, 0}), "Other!$A$1"},
  };
  const Decode decode;
  for (const Case& c : cases) EXPECT_EQ(decode.text(c.tokens), c.read_as) << c.read_as;
}

TEST(FormulaBiffDecoder, CountsRelativeReferencesOfSharedFormulasFromTheCell) {
  // The cell is row 10, column 3 (0-based), that is D11. A row offset of −1 gives row 9, shown as
  // 10, and a column offset of +1 gives E, hence "E10".
  Decode at{BiffDialect::Biff8, 10, 3, {}};
  // tRefN one row up, one column right; tAreaN the cell and the one below
  EXPECT_EQ(at.text(tokens({0x2C, 0xFF, 0xFF, 1, 0xC0})), "E10");
  EXPECT_EQ(at.text(tokens({0x2D, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0})), "D11:D12");
  // absolute parts stay where they are
  EXPECT_EQ(at.text(tokens({0x2C, 2, 0, 7, 0})), "$H$3");
  // off the top of the sheet a relative row wraps around, as in Excel
  Decode corner;
  // From row 0, an offset of −1 (0xFFFF) wraps to row 65535, printed as 65536.
  EXPECT_EQ(corner.text(tokens({0x2C, 0xFF, 0xFF, 0, 0xC0})), "A65536");

  // In a shared formula the relative parts of 3-D references count from the cell too.
  BiffFormula shared;
  const Bytes t = tokens({0x3A, 1, 0, 1, 0, 2, 0xC0});
  shared.tokens = t;
  shared.row = 4;
  shared.col = 1;
  // With shared set, the relative row 1 and column 2 of this 3-D reference are added to the cell
  // (4, 1). That gives row 5 and column 3, so the result is "Other!D6" rather than B2.
  shared.shared = true;
  const DecodedBiffFormula d = decode_biff_formula(shared, TestContext());
  ASSERT_EQ(d.kind, DecodedBiffFormula::Kind::Formula);
  EXPECT_EQ(to_excel_text(d.formula.expression, kSheets), "Other!D6");
}

TEST(FormulaBiffDecoder, KnowsNewerFunctionsByTheNameTheyAreCalledWith) {
  const DecodedBiffFormula d =
      Decode().run(tokens({0x23, 2, 0, 0, 0, 0x1E, 1, 0, 0x1E, 2, 0, 0x42, 3, 0xFF, 0}));
  ASSERT_EQ(d.kind, DecodedBiffFormula::Kind::Formula);
  // Name 2 reads "_xlfn.IFERROR", and the root's function id is IfError with both arguments
  // counted. The prefix is stripped for recognition, not only for printing.
  EXPECT_EQ(d.formula.expression.root().function, FunctionId::IfError);
  EXPECT_EQ(d.formula.expression.root().arg_count, 2u);
}

TEST(FormulaBiffDecoder, ReadsArrayConstantsFromTheBytesAfterTheTokens) {
  Decode with_array;
  // 2 columns and 2 rows (each stored less one), then the values by type
  with_array.extra = Bytes{1, 1, 0} + Bytes{0x01} + double_bytes(1.5) +
                     tokens({0x02, 1, 0, 0, 'a', 0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(with_array.text(tokens({0x60, 0, 0, 0, 0, 0, 0, 0})), "{1.5,\"a\";TRUE,#N/A}");
  // Dropping the last byte leaves the error value's eight bytes one short, so the constant can no
  // longer be read whole and the decode is refused as cut short.
  with_array.extra.pop_back();
  EXPECT_EQ(with_array.text(tokens({0x60, 0, 0, 0, 0, 0, 0, 0})), "error: лексемы формулы оборваны");
}

TEST(FormulaBiffDecoder, LeavesSharedFormulasAndDataTablesToTheCaller) {
  // A formula whose first token is 0x01 is only a pointer. The decoder reports the anchor it names
  // (row 5, column 2) and leaves it to the caller to find the shared group; 0x02 likewise comes
  // back as a DataTable.
  const DecodedBiffFormula shared = Decode().run(tokens({0x01, 5, 0, 2, 0}));
  EXPECT_EQ(shared.kind, DecodedBiffFormula::Kind::SharedFormula);
  EXPECT_EQ(shared.anchor_row, 5u);
  EXPECT_EQ(shared.anchor_col, 2u);
  EXPECT_EQ(Decode().run(tokens({0x02, 1, 0, 1, 0})).kind, DecodedBiffFormula::Kind::DataTable);
}

TEST(FormulaBiffDecoder, ReadsBiff5Layouts) {
  const Case cases[] = {
      {tokens({0x24, 4, 0xC0, 2}), "C5"},
      {tokens({0x24, 4, 0x00, 2}), "$C$5"},
      {tokens({0x25, 0, 0xC0, 1, 0x40, 0, 1}), "A1:B$2"},
      {tokens({0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}), "Other!$A$1"},
      {tokens({0x3B, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0, 0}), "Лист1:Other!A1:A2"},
      {tokens({0x3A, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}), "[?]$A$1"},
      {tokens({0x17, 2, 0xC0, 0xC1}), "\"АБ\""},
      {tokens({0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "Ставка"},
  };
  const Decode decode{BiffDialect::Biff5, 0, 0, {}};
  for (const Case& c : cases) EXPECT_EQ(decode.text(c.tokens), c.read_as) << c.read_as;

  Decode shared{BiffDialect::Biff5, 10, 3, {}};
  // a 14-bit row offset of -1, a column offset of +1
  EXPECT_EQ(shared.text(tokens({0x2C, 0xFF, 0xFF, 1})), "E10");

  Decode with_array{BiffDialect::Biff5, 0, 0, {}};
  // BIFF5 stores the counts themselves, and texts with a one-byte length
  with_array.extra = tokens({2, 1, 0, 0x02, 1, 0xC0}) + Bytes{0x01} + double_bytes(2);
  EXPECT_EQ(with_array.text(tokens({0x20, 0, 0, 0, 0, 0, 0, 0})), "{\"А\",2}");
}

TEST(FormulaBiffDecoder, RefusesTokensThatAreCutShortOrDoNotAddUp) {
  const Case cases[] = {
      {{}, "пустая формула"},
      {tokens({0x1F, 0, 0}), "лексемы формулы оборваны"},
      {tokens({0x17, 5, 0, 'a'}), "лексемы формулы оборваны"},
      {tokens({0x19, 0x04, 200, 0, 1, 0}), "лексемы формулы оборваны"},
      {tokens({0x03}), "лексеме формулы не хватает операндов"},
      {tokens({0x1E, 1, 0, 0x1E, 2, 0}), "лексемы формулы не складываются в одно выражение"},
      {tokens({0x1E, 1, 0, 0x21, 0xF4, 0x01}), "неизвестная функция с номером 500"},
      {tokens({0x1E, 1, 0, 0x21, 4, 0}), "у функции SUM не указано число аргументов"},
      {tokens({0x1E, 1, 0, 0x42, 1, 0xFF, 0}), "у функции нет имени"},
      {tokens({0x18, 0, 0}), "неизвестная лексема формулы 0x18"},
      {tokens({0xFF}), "неизвестная лексема формулы 0xFF"},
  };
  const Decode decode;
  // Each expected message is compared with the "error: " prefix that Decode::text adds to a
  // refusal.
  for (const Case& c : cases) {
    const std::string got = decode.text(c.tokens);
    EXPECT_EQ(got, std::string("error: ") + c.read_as) << c.read_as;
  }
}

TEST(FormulaBiffDecoder, BoundsNestingButNotLongChainsOfSums) {
  Bytes nested = tokens({0x1E, 1, 0});
  // Each tFunc ABS wraps the result so far, so 250 of them nest 250 deep and pass the decoder's
  // bound.
  for (int i = 0; i < 250; ++i) nested = nested + tokens({0x21, 24, 0});  // ABS(ABS(...))
  EXPECT_EQ(Decode().text(nested), "error: слишком глубокая вложенность");

  Bytes chain = tokens({0x1E, 1, 0});
  // Each "+" pops two operands and pushes one, so the stack never grows beyond two. 1500 additions
  // make a long but shallow chain, and the decoder accepts it.
  for (int i = 0; i < 1500; ++i) chain = chain + tokens({0x1E, 1, 0, 0x03});
  EXPECT_EQ(Decode().run(chain).kind, DecodedBiffFormula::Kind::Formula);
}

}  // namespace
}  // namespace vers::engine::formula
