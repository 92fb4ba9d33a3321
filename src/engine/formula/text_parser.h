// Formula texts into the expression tree: the syntax Excel writes into
// Office Open XML <f> elements ("SUM(Sheet1!A1:B2,'My sheet'!$C$3)") and
// OpenFormula, which OpenDocument's table:formula attributes hold
// ("of:=SUM([$Sheet1.A1:.B2];[$'My sheet'.$C$3])"). Sheet names are looked
// up in the workbook's list, ignoring case; a name the list lacks makes a
// reference to a missing sheet (#REF!). Neither parser reads past the text
// or nests deeper than kMaxNesting; a text it cannot read gives the reason.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/formula/expression.h"

namespace vers::engine::formula {

// Excel's A1 syntax, with or without a leading '='.
ParsedFormula parse_excel_formula(std::string_view text, std::span<const std::string> sheet_names);

// An OpenDocument formula: "of:=..." (OpenFormula), "oooc:=..." (the older
// OpenOffice syntax, the same for what vers reads), "msoxl:=..." (Excel's
// syntax, as Excel writes OpenDocument), or a formula without a prefix.
ParsedFormula parse_openformula(std::string_view text, std::span<const std::string> sheet_names);

}  // namespace vers::engine::formula
