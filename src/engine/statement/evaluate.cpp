/*
 * Evaluates bound expressions over one record with three-valued logic, plus a not-computed state
 * that carries its reason outward. evaluate dispatches on the kind of node and reads operands
 * through evaluate_ref, which returns column and literal values without copying them. bind_columns
 * must first have written each Column node's position. holds turns a condition's value into a
 * keep-or-drop decision, and run_statement copies a StatementResult's values into a plain Table.
 */
#include "engine/statement/evaluate.h"

#include <memory>

#include "engine/case_fold.h"
#include "engine/error.h"
#include "engine/statement/statement_result.h"

namespace vers::engine {
namespace {

// The truth of a value as a condition: nothing when it is unknown (Null, a
// text that is no number, a value not computed).
std::optional<bool> truth(const Value& v) {
  switch (v.type()) {
    // Numbers and texts that read as numbers are true when nonzero: "2" is true, "0" false, "abc"
    // unknown.
    case Value::Type::Boolean: return v.as_boolean();
    case Value::Type::Number: return v.as_number() != 0;
    case Value::Type::Text: {
      double d = 0;
      if (parse_number(v.as_text(), d)) return d != 0;
      return std::nullopt;
    }
    case Value::Type::Null:
    case Value::Type::NotComputed: return std::nullopt;
  }
  // Reached only for a type value outside the enum.
  return std::nullopt;
}

// An unknown truth becomes Null.
Value from_truth(std::optional<bool> t) { return t ? Value::boolean(*t) : Value(); }

// AND and OR: a side equal to `decisive` decides whatever the other is;
// otherwise a side not computed makes the whole not computed.
Value logical(const Expression& e, std::span<const Value> row, bool decisive) {
  Value scratch_a, scratch_b;
  const Value& a = evaluate_ref(e.operands[0], row, scratch_a);
  const std::optional<bool> ta = truth(a);
  // An optional compared with a bool is false when empty, so an unknown side never decides.
  if (ta == decisive) return Value::boolean(decisive);
  // The second operand is evaluated only when the first did not decide.
  const Value& b = evaluate_ref(e.operands[1], row, scratch_b);
  const std::optional<bool> tb = truth(b);
  if (tb == decisive) return Value::boolean(decisive);
  // A not-computed side is reported only after both sides failed to decide, so AND(not computed,
  // FALSE) is still FALSE.
  if (a.is_not_computed()) return a;
  if (b.is_not_computed()) return b;
  // Both truths known but neither decisive means both equal !decisive; otherwise the result is
  // Null. AND(TRUE, Null) gives Null.
  return from_truth(ta && tb ? std::optional<bool>(!decisive) : std::nullopt);
}

// An upper bound of the printed size of a value, for the room of a join.
size_t printed_size(const Value& v) { return v.is_text() ? v.as_text().size() : 24; }

}  // namespace

void throw_missing_column(std::string_view column, std::string_view table) {
  throw EngineError(ErrorKind::MissingColumn, "В таблице «" + std::string(table) + "» нет столбца «" + std::string(column) + "»");
}

std::optional<size_t> find_column(const std::vector<std::string>& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    // The first match wins when names differ only by case.
    if (equal_ignoring_case(columns[i], name)) return i;
  }
  return std::nullopt;
}

void bind_columns(Expression& expression, const Table& table) {
  if (expression.kind == Expression::Kind::Column) {
    // Each Column node gets its index in place, and the recursion stops at the first missing
    // column.
    std::optional<size_t> index = find_column(table.columns, expression.name);
    if (!index) throw_missing_column(expression.name, table.name);
    expression.column = *index;
  }
  for (Expression& operand : expression.operands) bind_columns(operand, table);
}

Value evaluate(const Expression& e, std::span<const Value> row) {
  switch (e.kind) {
    // Indexes without a check: the position comes from bind_columns against this table's columns.
    case Expression::Kind::Column: return row[e.column];
    case Expression::Kind::Literal: return e.literal;
    case Expression::Kind::Concat: {
      Value scratch_a, scratch_b;
      const Value& a = evaluate_ref(e.operands[0], row, scratch_a);
      const Value& b = evaluate_ref(e.operands[1], row, scratch_b);
      if (a.is_not_computed()) return a;
      if (b.is_not_computed()) return b;
      // One Null side is joined as empty text; both Null gives Null.
      if (a.is_null() && b.is_null()) return Value();
      std::string text;
      text.reserve(printed_size(a) + printed_size(b));
      append_text(a, text);
      append_text(b, text);
      return Value::text(std::move(text));
    }
    case Expression::Kind::Compare: {
      Value scratch_a, scratch_b;
      const Value& a = evaluate_ref(e.operands[0], row, scratch_a);
      const Value& b = evaluate_ref(e.operands[1], row, scratch_b);
      if (a.is_not_computed()) return a;
      if (b.is_not_computed()) return b;
      const std::optional<int> order = compare_values(a, b);
      // Operands that cannot be ordered give Null, not FALSE.
      if (!order) return Value();
      return Value::boolean(order_satisfies(*order, e.op));
    }
    case Expression::Kind::IsNull: {
      Value scratch;
      const Value& v = evaluate_ref(e.operands[0], row, scratch);
      if (v.is_not_computed()) return v;
      // Comparing with negated turns IS NULL into IS NOT NULL: a Null value with negated set gives
      // FALSE.
      return Value::boolean(v.is_null() != e.negated);
    }
    case Expression::Kind::Not: {
      Value scratch;
      const Value& v = evaluate_ref(e.operands[0], row, scratch);
      if (v.is_not_computed()) return v;
      std::optional<bool> t = truth(v);
      return from_truth(t ? std::optional<bool>(!*t) : std::nullopt);
    }
    // Either side false makes AND false, and either side true makes OR
    // true, even when the other is unknown.
    case Expression::Kind::And: return logical(e, row, false);
    case Expression::Kind::Or: return logical(e, row, true);
  }
  return Value();
}

const Value& evaluate_ref(const Expression& e, std::span<const Value> row, Value& scratch) {
  // The reference may point into row, into the expression, or at scratch, so the caller keeps
  // scratch alive while using it.
  if (e.kind == Expression::Kind::Column) return row[e.column];
  if (e.kind == Expression::Kind::Literal) return e.literal;
  scratch = evaluate(e, row);
  return scratch;
}

bool holds(const Expression& condition, std::span<const Value> row) {
  const Value v = evaluate(condition, row);
  // An unknown truth fails the == true test, so Null does not hold.
  return v.is_not_computed() || truth(v) == true;
}

Table run_statement(const SelectStatement& statement, const Table& table) {
  // Not owned: the result lives only while its rows are copied out.
  const StatementResult result(statement, std::shared_ptr<const Table>(std::shared_ptr<const Table>(), &table));
  Table out;
  out.name = table.name;
  out.columns = result.columns();
  std::vector<Value> block;
  block.reserve(result.size() * out.columns.size());
  for (size_t r = 0; r < result.size(); ++r) {
    for (size_t c = 0; c < out.columns.size(); ++c) {
      Value scratch;
      const Value& v = result.value(r, c, scratch);
      // A value computed into scratch is moved; one that lives in the record or the statement is
      // copied.
      block.push_back(&v == &scratch ? std::move(scratch) : v);
    }
  }
  // No rows are skipped: unlike a loaded table, the block has no header row.
  out.rows = TableRows(std::move(block), out.columns.size(), 0);
  return out;
}

}  // namespace vers::engine
