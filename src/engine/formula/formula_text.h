// An expression tree written back as text in Excel's syntax, for messages
// and for a form author to see what vers read: SUM(Sheet1!A1:B2,'My sheet'!$C$3).
#pragma once

#include <span>
#include <string>

#include "engine/formula/expression.h"

namespace vers::engine::formula {

std::string to_excel_text(const Expression& formula, std::span<const std::string> sheet_names);

}  // namespace vers::engine::formula
