// Feeds arbitrary bytes to the formula parsers: the first byte picks Excel's
// text, OpenFormula, BIFF8 or BIFF5 tokens (the second then splits the rest
// into tokens and the bytes after them). A formula read is written back as
// text, moved as a shared formula is, and computed over a small workbook
// with a circular reference and defined names. A parser may refuse an input
// (with a reason); a crash, a sanitizer report, a hang, or a refusal
// without a reason is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/engine/formula_memory_book.h"
#include "engine/formula/biff_decoder.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_text.h"

using namespace vers::engine::formula;

namespace {

const std::vector<std::string> kSheets = {"Лист1", "Other sheet"};

class Context : public BiffFormulaContext {
 public:
  SheetSpan biff8_sheets(uint16_t index) const override {
    if (index < 2) return SheetSpan::sheet(index);
    return index == 2 ? SheetSpan{SheetSpan::Kind::OtherWorkbook} : SheetSpan{SheetSpan::Kind::Missing};
  }
  SheetSpan biff5_sheets(int16_t extern_index, int16_t first, int16_t last) const override {
    if (extern_index > 0) return {SheetSpan::Kind::OtherWorkbook};
    if (first < 0 || last < 0 || first > 1 || last > 1) return {SheetSpan::Kind::Missing};
    return {SheetSpan::Kind::Sheets, uint32_t(std::min(first, last)), uint32_t(std::max(first, last))};
  }
  std::optional<std::string> defined_name(uint16_t number) const override {
    if (number == 1) return "Итого";
    if (number == 2) return "_xlfn.IFERROR";
    return std::nullopt;
  }
  std::optional<std::string> external_name(uint16_t, uint16_t number) const override {
    if (number == 1) return "_xlfn.SUMIFS";
    return std::nullopt;
  }
};

void fill(MemoryBook& book) {
  for (uint32_t r = 0; r < 6; ++r) {
    book.set(0, r, 0, FormulaValue::number(r + 0.1));
    book.set(0, r, 1, FormulaValue::text(r % 2 ? "abc" : "12"));
  }
  book.set(1, 0, 0, FormulaValue::boolean(true));
  book.set_formula(1, 1, 0, "A3+1");
  book.set_formula(1, 2, 0, "A2*2");  // a loop with A2
  book.set_formula(1, 3, 0, "1/0");
  book.define("Итого", "Лист1!$A$1:$A$6");
  book.define("Петля", "Петля");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0] % 4;
  ParsedFormula parsed;
  if (mode < 2) {
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    parsed = mode == 0 ? parse_excel_formula(text, kSheets) : parse_openformula(text, kSheets);
  } else {
    const size_t split = std::min<size_t>(data[1], size - 2);
    BiffFormula in;
    in.tokens = std::span(data + 2, size - 2 - split);
    in.extra = std::span(data + size - split, split);
    in.dialect = mode == 2 ? BiffDialect::Biff8 : BiffDialect::Biff5;
    in.codepage = 1251;
    in.row = 3;
    in.col = 2;
    in.shared = (data[1] & 1) != 0;
    const DecodedBiffFormula decoded = decode_biff_formula(in, Context());
    if (decoded.kind != DecodedBiffFormula::Kind::Formula) {
      if (decoded.kind == DecodedBiffFormula::Kind::Failed && decoded.formula.error.empty()) std::abort();
      return 0;
    }
    parsed = decoded.formula;
  }
  if (!parsed.ok()) {
    if (parsed.error.empty()) std::abort();
    return 0;
  }
  if (parsed.expression.empty()) std::abort();
  const std::string text = to_excel_text(parsed.expression, kSheets);
  (void)to_excel_text(parsed.expression.moved(2, -1), kSheets);

  MemoryBook book(kSheets);
  fill(book);
  Evaluator evaluator(book, {.use_saved_results = false, .max_work = 200000});
  const FormulaValue v = evaluator.compute(parsed.expression, 0, 3, 2);
  if (v.is_not_computed() && v.reason().empty()) std::abort();
  return 0;
}
