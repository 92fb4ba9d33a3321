// BIFF formula token arrays (the rgce of FORMULA, SHRFMLA, ARRAY and NAME
// records) into the expression tree, for BIFF8 (Excel 97 and later) and
// BIFF5 (Excel 5 and 95). The decoder reads only the bytes it is given and
// asks the workbook, through a small interface, what it cannot know from
// the tokens: the sheets of a 3-D reference, the text of a defined name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/formula/expression.h"

namespace vers::engine::formula {

enum class BiffDialect { Biff5, Biff8 };

// What the decoder asks of the workbook the tokens come from.
class BiffFormulaContext {
 public:
  virtual ~BiffFormulaContext() = default;

  // BIFF8: the sheets that entry `index` of the EXTERNSHEET list names.
  virtual SheetSpan biff8_sheets(uint16_t index) const = 0;

  // BIFF5: the sheets of a 3-D reference, from its EXTERNSHEET record
  // number (negative: this workbook) and its first and last sheet numbers.
  virtual SheetSpan biff5_sheets(int16_t extern_index, int16_t first, int16_t last) const = 0;

  // The defined name with that 1-based number, in the order of the NAME
  // records; nothing when there is none.
  virtual std::optional<std::string> defined_name(uint16_t number) const = 0;

  // The external name with that 1-based number under an EXTERNSHEET entry
  // (BIFF8) or record (BIFF5): an add-in function's name, or a newer
  // function's ("_xlfn.IFERROR"). Nothing when there is none.
  virtual std::optional<std::string> external_name(uint16_t extern_index, uint16_t number) const = 0;
};

struct BiffFormula {
  std::span<const uint8_t> tokens;  // the token array
  std::span<const uint8_t> extra;   // the bytes after it: the values of array constants
  BiffDialect dialect = BiffDialect::Biff8;
  uint16_t codepage = 1252;  // BIFF5's 8-bit texts
  // The cell the formula is computed for: tRefN and tAreaN (and, in a
  // shared formula, the relative parts of 3-D references) count from it.
  uint32_t row = 0;
  uint32_t col = 0;
  bool shared = false;  // the tokens of a SHRFMLA record
};

struct DecodedBiffFormula {
  enum class Kind {
    Formula,        // the tree is in `formula`
    SharedFormula,  // tExp: the cell takes the shared or array formula anchored at (anchor_row, anchor_col)
    DataTable,      // tTbl: the cell belongs to a data table anchored there
    Failed,         // `formula.error` says why
  };
  Kind kind = Kind::Failed;
  ParsedFormula formula;
  uint32_t anchor_row = 0;
  uint32_t anchor_col = 0;
};

DecodedBiffFormula decode_biff_formula(const BiffFormula& input, const BiffFormulaContext& context);

}  // namespace vers::engine::formula
