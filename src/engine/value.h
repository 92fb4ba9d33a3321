// One value type for a cell and for every expression result.
//
// Besides the four kinds of a cell's value, a value may be "not computed":
// a formula whose result the file did not save and vers could not compute
// (a function it does not know, a circular reference), with the reason in
// Russian. It is never taken for a value: it prints as nothing, and every
// expression over it is not computed either, so that a condition over it is
// never quietly false (statement/evaluate.h).
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vers::engine {

class Value {
 public:
  enum class Type { Null, Number, Text, Boolean, NotComputed };

  Value() = default;  // Null
  static Value number(double v) { return Value(Payload(v)); }
  static Value text(std::string v) { return Value(Payload(std::move(v))); }
  static Value boolean(bool v) { return Value(Payload(v)); }
  static Value not_computed(std::string reason) { return Value(Payload(NotComputed{std::move(reason)})); }

  Type type() const { return static_cast<Type>(payload_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_number() const { return type() == Type::Number; }
  bool is_text() const { return type() == Type::Text; }
  bool is_boolean() const { return type() == Type::Boolean; }
  bool is_not_computed() const { return type() == Type::NotComputed; }

  // Accessors; calling one for the wrong type is a programming error.
  double as_number() const { return std::get<double>(payload_); }
  const std::string& as_text() const { return std::get<std::string>(payload_); }
  bool as_boolean() const { return std::get<bool>(payload_); }
  const std::string& reason() const { return std::get<NotComputed>(payload_).reason; }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  struct NotComputed {
    std::string reason;
    friend bool operator==(const NotComputed&, const NotComputed&) = default;
  };
  using Payload = std::variant<std::monostate, double, std::string, bool, NotComputed>;
  explicit Value(Payload p) : payload_(std::move(p)) {}
  Payload payload_;
};

// The printed form of a number: an integral value without a fraction
// ("606024"), any other value in the shortest form that reads back as the
// same double, with "." as the decimal point.
std::string format_number(double v);

// The printed form of any value: Null and not computed are empty text, a
// number as above, a Boolean "TRUE" or "FALSE", a text itself.
std::string to_text(const Value& v);

// The same, appended to out.
void append_text(const Value& v, std::string& out);

// Reads a text as a number when the whole text is one (blanks around it
// allowed): "12", "-3.5", "1e3". Used where text meets a number.
bool parse_number(std::string_view text, double& out);

}  // namespace vers::engine
