/*
 * Converts between numbers and their text form. number_to_text prints the number with "%.14e",
 * strips the mantissa to its significant digits and lays them out in plain or scientific notation.
 * text_to_number drops trailing blanks and a percent sign, then hands the rest to parse_number.
 */
#include "engine/formula/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/value.h"

namespace vers::engine::formula {

std::string number_to_text(double v) {
  if (v == 0) return "0";
  if (std::isnan(v)) return "#NUM!";
  // "%.14e" gives the 15 significant digits and the decimal exponent.
  char printed[40];
  std::snprintf(printed, sizeof printed, "%.14e", v);
  const std::string_view text(printed);
  const size_t e = text.find('e');
  const bool negative = text[0] == '-';
  std::string digits;
  // These are the mantissa digits without sign or point. For -1234.5 the printed text is
  // "-1.23450000000000e+03"; the digits trim to "12345" and the exponent is 3.
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(printed + e + 1);

  std::string out = negative ? "-" : "";
  if (exponent <= -10 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(size_t(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // The first exponent+1 digits go before the point. Exponent 3 makes "12345" into "1234.5", and
  // 1E+5 pads "1" to "100000".
  const size_t whole = size_t(exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
  } else {
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
  }
  return out;
}

std::optional<double> text_to_number(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const bool percent = !text.empty() && text.back() == '%';
  if (percent) text.remove_suffix(1);
  double v = 0;
  if (!parse_number(text, v) || !std::isfinite(v)) return std::nullopt;
  return percent ? v / 100 : v;
}

}  // namespace vers::engine::formula
