// What a formula computes to: the cell value kinds (a number, a text, a
// Boolean, nothing), an error value, or the word that it could not be
// computed here and why. An error value is a result the spreadsheet shows
// too (#DIV/0!); "not computed" is vers's own: the spreadsheet may well have
// a result (a function vers does not know), so no formula may treat it as
// an error value it could catch.
#pragma once

#include <string>
#include <variant>

#include "engine/formula/error_code.h"
#include "engine/value.h"

namespace vers::engine::formula {

class FormulaValue {
 public:
  enum class Kind { Empty, Number, Text, Boolean, Error, NotComputed };

  FormulaValue() = default;  // Empty: an empty cell
  static FormulaValue number(double v) { return FormulaValue(Payload(v)); }
  static FormulaValue text(std::string v) { return FormulaValue(Payload(std::move(v))); }
  static FormulaValue boolean(bool v) { return FormulaValue(Payload(v)); }
  static FormulaValue error(ErrorCode code) { return FormulaValue(Payload(code)); }
  // reason: Russian, for the report: «функция TEXT не поддерживается».
  static FormulaValue not_computed(std::string reason) { return FormulaValue(Payload(NotComputed{std::move(reason)})); }
  // A cell's value as the workbook holds it (Null is Empty).
  static FormulaValue of(const Value& v);

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  bool is_empty() const { return kind() == Kind::Empty; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_text() const { return kind() == Kind::Text; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  bool is_error() const { return kind() == Kind::Error; }
  bool is_not_computed() const { return kind() == Kind::NotComputed; }
  // An error value or not computed: what every operation passes on.
  bool is_failure() const { return is_error() || is_not_computed(); }

  // Accessors; calling one for the wrong kind is a programming error.
  double as_number() const { return std::get<double>(payload_); }
  const std::string& as_text() const { return std::get<std::string>(payload_); }
  bool as_boolean() const { return std::get<bool>(payload_); }
  ErrorCode as_error() const { return std::get<ErrorCode>(payload_); }
  const std::string& reason() const { return std::get<NotComputed>(payload_).reason; }

  friend bool operator==(const FormulaValue&, const FormulaValue&) = default;

 private:
  struct NotComputed {
    std::string reason;
    friend bool operator==(const NotComputed&, const NotComputed&) = default;
  };
  using Payload = std::variant<std::monostate, double, std::string, bool, ErrorCode, NotComputed>;
  explicit FormulaValue(Payload p) : payload_(std::move(p)) {}
  Payload payload_;
};

// The longest text a formula makes, in bytes: Excel's 32,767 characters of
// up to four bytes each. A longer one is #VALUE!, as in Excel.
constexpr size_t kMaxTextBytes = 32767 * 4;

// True when two results show alike in a spreadsheet: numbers to 15
// significant digits, texts exactly, the same error value. A value not
// computed shows like no other.
bool same_as_shown(const FormulaValue& a, const FormulaValue& b);

// A readable form for messages and tests: 12, "abc", TRUE, #N/A, (пусто),
// «не вычислено: REASON».
std::string describe(const FormulaValue& v);

}  // namespace vers::engine::formula
