/*
 * Converts workbook values into FormulaValues, compares results as a spreadsheet shows them, and
 * prints each kind readably. same_as_shown compares numbers through their 15-digit formatted text.
 */
#include "engine/formula/formula_value.h"

#include <cstdio>

namespace vers::engine::formula {

FormulaValue FormulaValue::of(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return {};
    case Value::Type::Number:
      return number(v.as_number());
    case Value::Type::Text:
      return text(v.as_text());
    case Value::Type::Boolean:
      return boolean(v.as_boolean());
    case Value::Type::NotComputed:
      return not_computed(v.reason());
  }
  // Reached only if Value::Type holds a kind the switch does not list; the result is then Empty.
  return {};
}

namespace {

// The 15 significant digits a spreadsheet shows of a number.
std::string fifteen_digits(double v) {
  char out[40];
  // "%.14e" prints one digit before the point and fourteen after, fifteen in all. Mapping zero to
  // 0.0 makes -0.0 and 0.0 print alike.
  std::snprintf(out, sizeof out, "%.14e", v == 0 ? 0.0 : v);
  return out;
}

}  // namespace

bool same_as_shown(const FormulaValue& a, const FormulaValue& b) {
  // The kinds must agree first, so the number 1 never equals TRUE. A not-computed value matches
  // nothing, not even itself.
  if (a.kind() != b.kind() || a.is_not_computed()) return false;
  if (a.is_number())
    return a.as_number() == b.as_number() || fifteen_digits(a.as_number()) == fifteen_digits(b.as_number());
  return a == b;
}

std::string describe(const FormulaValue& v) {
  switch (v.kind()) {
    case FormulaValue::Kind::Empty:
      return "(пусто)";
    case FormulaValue::Kind::Number:
      return format_number(v.as_number());
    case FormulaValue::Kind::Text: {
      std::string out = "\"";
      out += v.as_text();
      out += '"';
      return out;
    }
    case FormulaValue::Kind::Boolean:
      return v.as_boolean() ? "TRUE" : "FALSE";
    case FormulaValue::Kind::Error:
      return std::string(error_text(v.as_error()));
    case FormulaValue::Kind::NotComputed: {
      std::string out = "не вычислено: ";
      out += v.reason();
      return out;
    }
  }
  return {};
}

}  // namespace vers::engine::formula
