/*
 * Resolves the workbook-global references that a BIFF formula's decoding asks for. EXTERNSHEET
 * indexes become a sheet span or another workbook, and NAME and external-name numbers become
 * names; an out-of-range index answers Missing or nothing. parse_biff_formula splits the stored
 * bytes into tokens and extra data and picks the dialect from the BIFF version. It then decodes
 * them through this context, giving an error text to a shared-formula or data-table result.
 */
#include "engine/biff/formula_context.h"

#include <algorithm>
#include <cstdlib>

namespace vers::engine::biff {

using formula::SheetSpan;

SheetSpan FormulaContext::biff8_sheets(uint16_t index) const {
  const ExternSheets& ext = g_.extern_sheets;
  if (index >= ext.biff8.size()) return {SheetSpan::Kind::Missing};
  const ExternSheets::Biff8Entry& x = ext.biff8[index];
  // An entry whose SUPBOOK index is out of range counts as another workbook, not as missing.
  if (x.supbook >= ext.supbook_is_own.size() || !ext.supbook_is_own[x.supbook]) return {SheetSpan::Kind::OtherWorkbook};
  // 0xFFFE is the workbook itself, 0xFFFF a deleted sheet
  if (x.first_sheet >= 0xFFFE || x.last_sheet >= 0xFFFE) return {SheetSpan::Kind::Missing};
  // The span is ordered whichever way the entry stores it: first 3 and last 1 give sheets 1 to 3.
  return {SheetSpan::Kind::Sheets, std::min(x.first_sheet, x.last_sheet), std::max(x.first_sheet, x.last_sheet)};
}

SheetSpan FormulaContext::biff5_sheets(int16_t extern_index, int16_t first, int16_t last) const {
  const std::vector<bool>& own = g_.extern_sheets.biff5_is_own;
  // A negative index means this workbook, and a positive one is a 1-based entry that is own only
  // if marked so. Zero means another workbook; extern_index 2 reads own[1].
  const bool this_book =
      extern_index < 0 || (extern_index > 0 && size_t(extern_index) <= own.size() && own[size_t(extern_index) - 1]);
  if (!this_book) return {SheetSpan::Kind::OtherWorkbook};
  if (first < 0 || last < 0) return {SheetSpan::Kind::Missing};
  return {SheetSpan::Kind::Sheets, uint32_t(std::min(first, last)), uint32_t(std::max(first, last))};
}

std::optional<std::string> FormulaContext::defined_name(uint16_t number) const {
  if (number == 0 || number > g_.name_records.size()) return std::nullopt;
  return g_.name_records[number - 1].name;
}

std::optional<std::string> FormulaContext::external_name(uint16_t extern_index, uint16_t number) const {
  size_t list = 0;
  if (g_.version == BiffVersion::Biff8) {  // through the EXTERNSHEET entry to its SUPBOOK
    if (extern_index >= g_.extern_sheets.biff8.size()) return std::nullopt;
    list = g_.extern_sheets.biff8[extern_index].supbook;
  } else {  // the EXTERNSHEET record, from 1 (negative for this workbook)
    // The BIFF5 index is signed, so -2 and 2 both select list 1.
    const int index = std::abs(int(int16_t(extern_index)));
    if (index == 0) return std::nullopt;
    list = size_t(index) - 1;
  }
  if (list >= g_.external_names.size() || number == 0 || number > g_.external_names[list].size()) return std::nullopt;
  return g_.external_names[list][number - 1];
}

formula::ParsedFormula parse_biff_formula(const WrittenFormula& written, const WorkbookGlobals& globals) {
  const FormulaContext context(globals);
  const auto* bytes = reinterpret_cast<const uint8_t*>(written.text.data());
  // The token count is clamped to the text's length: 40 tokens over a 30-byte text give 30 token
  // bytes and no extra.
  const size_t tokens = std::min<size_t>(written.tokens, written.text.size());
  formula::BiffFormula input;
  input.tokens = {bytes, tokens};
  input.extra = {bytes + tokens, written.text.size() - tokens};
  input.dialect = globals.version == BiffVersion::Biff8 ? formula::BiffDialect::Biff8 : formula::BiffDialect::Biff5;
  input.codepage = globals.codepage;
  input.row = written.area.first_row;
  input.col = written.area.first_col;
  input.shared = written.kind == WrittenFormula::Kind::Shared;
  formula::DecodedBiffFormula decoded = formula::decode_biff_formula(input, context);
  switch (decoded.kind) {
    case formula::DecodedBiffFormula::Kind::Formula:
    case formula::DecodedBiffFormula::Kind::Failed:
      break;
    case formula::DecodedBiffFormula::Kind::SharedFormula:
    case formula::DecodedBiffFormula::Kind::DataTable:
      // The sheet's reader points such a cell to its group's formula; one
      // left pointing here names a group the sheet does not have.
      decoded.formula.error = "нет записи общей формулы или формулы массива, на которую указывает ячейка";
      break;
  }
  return std::move(decoded.formula);
}

}  // namespace vers::engine::biff
