/*
 * Converts formula values from one kind to another where an operation needs a particular kind, and
 * orders two values for the comparison operators. Each to_ conversion writes its result through
 * the out parameter and returns nothing on success, or else returns the failure to pass on.
 * to_boolean handles the texts TRUE and FALSE itself and relies on to_number for every other
 * value. number_result and power turn raw double arithmetic into spreadsheet results.
 * compare_for_operator first gives an empty side the other side's kind, then ranks the two kinds,
 * and compares within a kind only when both kinds match.
 */
#include "engine/formula/value_rules.h"

#include <cmath>

#include "engine/case_fold.h"
#include "engine/formula/approx.h"
#include "engine/formula/ascii_text.h"
#include "engine/formula/number_text.h"

namespace vers::engine::formula {

std::optional<FormulaValue> to_number(const FormulaValue& v, double& out) {
  switch (v.kind()) {
    case FormulaValue::Kind::Empty:
      out = 0;
      return std::nullopt;
    case FormulaValue::Kind::Number:
      out = v.as_number();
      return std::nullopt;
    case FormulaValue::Kind::Boolean:
      out = v.as_boolean() ? 1 : 0;
      return std::nullopt;
    case FormulaValue::Kind::Text:
      // A text that text_to_number rejects, such as "abc", is #VALUE!, not 0.
      if (const auto n = text_to_number(v.as_text())) {
        out = *n;
        return std::nullopt;
      }
      return FormulaValue::error(ErrorCode::Value);
    // The value itself is returned, so the caller passes on the original error (or the value that
    // is not yet computed) rather than #VALUE!.
    case FormulaValue::Kind::Error:
    case FormulaValue::Kind::NotComputed:
      return v;
  }
  return FormulaValue::error(ErrorCode::Value);
}

std::optional<FormulaValue> to_text(const FormulaValue& v, std::string& out) {
  switch (v.kind()) {
    case FormulaValue::Kind::Empty:
      out.clear();
      return std::nullopt;
    case FormulaValue::Kind::Number:
      out = number_to_text(v.as_number());
      return std::nullopt;
    case FormulaValue::Kind::Boolean:
      out = v.as_boolean() ? "TRUE" : "FALSE";
      return std::nullopt;
    case FormulaValue::Kind::Text:
      out = v.as_text();
      return std::nullopt;
    case FormulaValue::Kind::Error:
    case FormulaValue::Kind::NotComputed:
      return v;
  }
  return FormulaValue::error(ErrorCode::Value);
}

std::optional<FormulaValue> to_boolean(const FormulaValue& v, bool& out) {
  if (v.is_text()) {
    // These two texts are checked first because neither reads as a number, so to_number would
    // return #VALUE! for them. For example, "true" gives true, "1" goes through to_number to give
    // true, and "abc" gives #VALUE!.
    if (equal_ascii_ignoring_case(v.as_text(), "TRUE") || equal_ascii_ignoring_case(v.as_text(), "FALSE")) {
      out = equal_ascii_ignoring_case(v.as_text(), "TRUE");
      return std::nullopt;
    }
  }
  double n = 0;
  if (auto failure = to_number(v, n)) return failure;
  out = n != 0;
  return std::nullopt;
}

FormulaValue number_result(double v) {
  if (!std::isfinite(v)) return FormulaValue::error(ErrorCode::Number);
  // -0.0 == 0 holds, so both zeros leave here as +0, for example the result of -1 * 0.
  return FormulaValue::number(v == 0 ? 0 : v);  // no negative zero
}

FormulaValue power(double base, double exponent) {
  if (base == 0 && exponent == 0) return FormulaValue::error(ErrorCode::Number);
  if (base == 0 && exponent < 0) return FormulaValue::error(ErrorCode::DivideByZero);
  // A fractional exponent on a negative base is refused even where a real root exists. For
  // example, (-8)^(1/3) is #NUM!, while (-8)^2 gives 64.
  if (base < 0 && exponent != std::trunc(exponent)) return FormulaValue::error(ErrorCode::Number);
  return number_result(std::pow(base, exponent));
}

namespace {

// The rank of a kind among the others: numbers, then texts, then Booleans.
int kind_rank(const FormulaValue& v) {
  if (v.is_number()) return 0;
  if (v.is_text()) return 1;
  return 2;
}

// What an empty cell stands for beside the other value.
FormulaValue empty_beside(const FormulaValue& other) {
  if (other.is_text()) return FormulaValue::text("");
  if (other.is_boolean()) return FormulaValue::boolean(false);
  return FormulaValue::number(0);
}

}  // namespace

int compare_for_operator(const FormulaValue& a, const FormulaValue& b) {
  if (a.is_empty() && b.is_empty()) return 0;
  // For example, an empty cell against "" compares equal, an empty cell against FALSE compares
  // equal, and an empty cell against 5 compares 0 with 5 and gives -1.
  if (a.is_empty()) return compare_for_operator(empty_beside(b), b);
  if (b.is_empty()) return compare_for_operator(a, empty_beside(a));
  // Kinds are ranked before values: 5 against "a" gives -1, and "a" against TRUE gives -1,
  // whatever the contents.
  if (kind_rank(a) != kind_rank(b)) return kind_rank(a) < kind_rank(b) ? -1 : 1;
  if (a.is_number()) {
    // Equality is tested first, so two numbers that approx_equal accepts compare as 0 even when <
    // would order them.
    if (approx_equal(a.as_number(), b.as_number())) return 0;
    return a.as_number() < b.as_number() ? -1 : 1;
  }
  if (a.is_text()) return compare_ignoring_case(a.as_text(), b.as_text());
  // FALSE sorts before TRUE, and the result is -1, 0 or 1.
  return int(a.as_boolean()) - int(b.as_boolean());
}

}  // namespace vers::engine::formula
