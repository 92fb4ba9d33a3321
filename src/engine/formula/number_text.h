// Numbers as text and text as numbers, where a formula turns one into the
// other ("A"&1/3, "12"+1, VALUE(" 12 ")).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vers::engine::formula {

// The number as the spreadsheet's General format writes it: at most 15
// significant digits, no trailing zeros, "." for the decimal point;
// 1E+20 and 1.5E-10 in scientific notation (outside 1E-10 .. 1E+15).
std::string number_to_text(double v);

// The number a text stands for: a decimal number with optional sign,
// exponent and blanks around it ("12", " -3.5 ", "1e3", ".5"), or a
// percentage ("50%" is 0.5). Nothing for any other text, the empty one too.
std::optional<double> text_to_number(std::string_view text);

}  // namespace vers::engine::formula
