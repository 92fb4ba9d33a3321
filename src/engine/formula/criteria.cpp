/*
 * Matches cell values against a criterion. The constructor splits a text criterion into an
 * optional leading comparison operator and an operand, which it retypes as a number, error,
 * boolean or text. matches then compares a cell with that operand according to their kinds.
 * Numbers compare through approx_equal, so tiny rounding differences count as equal. Text equality
 * goes through wildcard_match, which folds the case of every code point and supports '*', '?' and
 * '~' escapes.
 */
#include "engine/formula/criteria.h"


#include "engine/case_fold.h"
#include "engine/codepage.h"
#include "engine/formula/approx.h"
#include "engine/formula/number_text.h"

namespace vers::engine::formula {
namespace {

std::u32string folded_code_points(std::string_view utf8) {
  std::u32string out;
  // Case is folded per code point, so case is ignored beyond ASCII as well.
  for (size_t pos = 0; pos < utf8.size();) out += fold_code_point(next_code_point(utf8, pos));
  return out;
}

}  // namespace

bool wildcard_match(std::string_view pattern_text, std::string_view text_utf8) {
  const std::u32string pattern = folded_code_points(pattern_text), text = folded_code_points(text_utf8);
  // The usual two-pointer match with one point to return to after a '*'.
  size_t p = 0, t = 0, star = std::u32string::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      // Remembers the pattern position after the '*' and the text position it starts from; the
      // star first matches nothing.
      star = ++p;
      star_text = t;
      continue;
    }
    if (p < pattern.size()) {
      char32_t want = pattern[p];
      size_t step = 1;
      // '~' takes the next pattern character literally, so "~*" matches only an asterisk; a '~' at
      // the very end matches itself.
      if (want == U'~' && p + 1 < pattern.size()) {
        want = pattern[p + 1];
        step = 2;
      } else if (want == U'?') {
        p += 1;
        ++t;
        continue;
      }
      if (want == text[t]) {
        p += step;
        ++t;
        continue;
      }
    }
    // On a mismatch, the last '*' swallows one more text character and the match resumes just
    // after it; with no '*' seen, the match fails.
    if (star == std::u32string::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

Criterion::Criterion(const FormulaValue& value) : operand_(value) {
  if (!value.is_text()) return;
  std::string_view text = value.as_text();
  // The two-character operators come first, so "<=5" is not read as "<" with the operand "=5".
  static constexpr std::pair<std::string_view, Compare> kOperators[] = {
      {"<=", Compare::LessEqual}, {">=", Compare::GreaterEqual}, {"<>", Compare::NotEqual},
      {"=", Compare::Equal},      {"<", Compare::Less},          {">", Compare::Greater},
  };
  for (const auto& [symbol, compare] : kOperators) {
    if (text.starts_with(symbol)) {
      compare_ = compare;
      written_operator_ = true;
      text.remove_prefix(symbol.size());
      break;
    }
  }
  written_ = std::string(text);
  if (text.empty()) {
    operand_ = FormulaValue();
  } else if (const auto n = text_to_number(text)) {
    operand_ = FormulaValue::number(*n);
  } else if (const auto code = error_from_text(text)) {
    operand_ = FormulaValue::error(*code);
  } else if (equal_ignoring_case(text, "TRUE") || equal_ignoring_case(text, "FALSE")) {
    operand_ = FormulaValue::boolean(equal_ignoring_case(text, "TRUE"));
  } else {
    operand_ = FormulaValue::text(std::string(text));
  }
}

bool Criterion::matches(const FormulaValue& cell) const {
  // "" matches empty cells and empty texts, "=" empty cells only, "<>"
  // every cell that is not empty.
  if (operand_.is_empty()) {
    const bool blank = cell.is_empty() || (!written_operator_ && cell.is_text() && cell.as_text().empty());
    if (compare_ == Compare::Equal) return blank;
    if (compare_ == Compare::NotEqual) return !cell.is_empty();
    // Ordering operators with an empty operand match nothing.
    return false;
  }
  int order = 0;
  bool comparable = false;
  if (operand_.is_number() && cell.is_number()) {
    comparable = true;
    const double n = cell.as_number(), wanted = operand_.as_number();
    order = approx_equal(n, wanted) ? 0 : n < wanted ? -1 : 1;
  } else if (operand_.is_number() && cell.is_text() && !written_.empty() &&
             (compare_ == Compare::Equal || compare_ == Compare::NotEqual)) {
    comparable = true;
    // Under = and <>, a number criterion also meets a text cell through its written form: "=1"
    // matches the text "1".
    order = equal_ignoring_case(cell.as_text(), written_) ? 0 : 1;
  } else if (operand_.is_text() && cell.is_text()) {
    comparable = true;
    if (compare_ == Compare::Equal || compare_ == Compare::NotEqual) {
      order = wildcard_match(operand_.as_text(), cell.as_text()) ? 0 : 1;
    } else {
      // Ordering comparisons of texts ignore wildcards and use the case-insensitive order.
      order = compare_ignoring_case(cell.as_text(), operand_.as_text());
    }
  } else if (operand_.is_boolean() && cell.is_boolean()) {
    comparable = true;
    // FALSE sorts below TRUE; order is -1, 0 or 1.
    order = int(cell.as_boolean()) - int(operand_.as_boolean());
  } else if (operand_.is_error() && (cell.is_error() || cell.is_text())) {
    // "#N/A" meets the error value and the text alike
    comparable = true;
    const bool same = cell.is_error() ? cell.as_error() == operand_.as_error()
                                      : equal_ignoring_case(cell.as_text(), error_text(operand_.as_error()));
    order = same ? 0 : 1;
  }
  switch (compare_) {
    case Compare::Equal:
      return comparable && order == 0;
    case Compare::NotEqual:
      // <> also matches cells of a kind the operand cannot be compared with, unlike every other
      // operator.
      return !comparable || order != 0;
    case Compare::Less:
      return comparable && order < 0;
    case Compare::LessEqual:
      return comparable && order <= 0;
    case Compare::Greater:
      return comparable && order > 0;
    case Compare::GreaterEqual:
      return comparable && order >= 0;
  }
  return false;
}

}  // namespace vers::engine::formula
