// What the formula tokens of a BIFF workbook leave to the workbook: the
// sheets of a 3-D reference, a defined name's text, an add-in function's
// name. Answered from the globals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/biff/workbook_globals.h"
#include "engine/formula/biff_decoder.h"

namespace vers::engine::biff {

class FormulaContext final : public formula::BiffFormulaContext {
 public:
  explicit FormulaContext(const WorkbookGlobals& globals) : g_(globals) {}

  formula::SheetSpan biff8_sheets(uint16_t index) const override;
  formula::SheetSpan biff5_sheets(int16_t extern_index, int16_t first, int16_t last) const override;
  std::optional<std::string> defined_name(uint16_t number) const override;
  std::optional<std::string> external_name(uint16_t extern_index, uint16_t number) const override;

 private:
  const WorkbookGlobals& g_;
};

// A formula of the workbook's cells or names parsed: the token array of
// text decoded, as at the formula's first cell.
formula::ParsedFormula parse_biff_formula(const WrittenFormula& formula, const WorkbookGlobals& globals);

}  // namespace vers::engine::biff
