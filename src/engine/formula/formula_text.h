// An expression tree written back as text in Excel's syntax, for messages
// and for a form author to see what vers read: SUM(Sheet1!A1:B2,'My sheet'!$C$3).
#pragma once

#include <span>
#include <string>

#include "engine/formula/expression.h"

namespace vers::engine::formula {

std::string to_excel_text(const Expression& formula, std::span<const std::string> sheet_names);

// A column's letters ("F" for column 5, from 0), appended to out.
void append_column_letters(uint32_t col, std::string& out);

// A cell's address in A1 notation: "F2" for row 1, column 5 (from 0).
std::string a1_address(uint32_t row, uint32_t col);

}  // namespace vers::engine::formula
