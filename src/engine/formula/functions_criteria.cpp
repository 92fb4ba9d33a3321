// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS: the cells of
// ranges of one shape that meet conditions, and the numbers beside them.
// Only the ranges' used parts are read; the empty cells past them are
// counted when the conditions accept empty cells.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/formula/approx.h"
#include "engine/formula/criteria.h"
#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

struct Condition {
  Area range;
  Criterion criterion;
};

// Argument i as one area; a failure when it is no single reference.
std::optional<FormulaValue> range_argument(Call& call, size_t i, Area& out) {
  const Operand o = call.operand(i, Mode::Scalar);
  if (o.is_failure()) return o.value;
  if (o.kind != Operand::Kind::References || o.areas.size() != 1) return FormulaValue::error(ErrorCode::Value);
  out = o.areas[0];
  return std::nullopt;
}

// Reads (range, criterion) pairs from argument `first` on.
std::optional<FormulaValue> conditions_from(Call& call, size_t first, std::vector<Condition>& out) {
  for (size_t i = first; i + 1 < call.size(); i += 2) {
    Area range;
    if (auto failure = range_argument(call, i, range)) return failure;
    const FormulaValue criterion = call.value(i + 1);
    if (criterion.is_failure()) return criterion;
    if (!out.empty() && (range.rows() != out[0].range.rows() || range.cols() != out[0].range.cols()))
      return FormulaValue::error(ErrorCode::Value);
    out.push_back({range, Criterion(criterion)});
  }
  return std::nullopt;
}

// The value of the cell row rows down and col columns right of the area's top-left.
FormulaValue value_at(Interpreter& in, const Area& a, uint32_t row, uint32_t col) {
  return in.cell_value(a.sheet, a.first_row + row, a.first_col + col);
}

// Calls visit(row, col) for each place (counted from the ranges' top-left
// cells) where every condition holds, among the places where some range
// (or the value area) has a cell; `outside` gets the count of the other
// places when their empty cells meet every condition.
template <typename Visit>
std::optional<FormulaValue> each_match(Interpreter& in, const std::vector<Condition>& conditions,
                                       const std::optional<Area>& values, double& outside, Visit visit) {
  const uint32_t rows = conditions[0].range.rows(), cols = conditions[0].range.cols();
  uint32_t top = rows, left = cols, bottom = 0, right = 0;
  auto include = [&](const Area& a) {
    const Area whole(a.sheet, {a.first_row, a.first_col, a.first_row + rows - 1, a.first_col + cols - 1});
    if (const auto part = in.used_part(whole)) {
      top = std::min(top, part->first_row - a.first_row);
      left = std::min(left, part->first_col - a.first_col);
      bottom = std::max(bottom, part->last_row - a.first_row);
      right = std::max(right, part->last_col - a.first_col);
    }
  };
  for (const Condition& c : conditions) include(c.range);
  if (values) include(*values);
  const bool any = top <= bottom && left <= right;
  const double inside = any ? double(bottom - top + 1) * double(right - left + 1) : 0;
  const bool empty_matches = std::all_of(conditions.begin(), conditions.end(),
                                         [](const Condition& c) { return c.criterion.matches_empty(); });
  outside = empty_matches ? double(rows) * double(cols) - inside : 0;
  if (!any) return std::nullopt;
  for (uint32_t r = top; r <= bottom; ++r) {
    for (uint32_t c = left; c <= right; ++c) {
      bool all = true;
      for (const Condition& condition : conditions) {
        if (!in.spend(1)) return in.exhausted();
        const FormulaValue v = value_at(in, condition.range, r, c);
        if (v.is_not_computed()) return v;
        if (!condition.criterion.matches(v)) {
          all = false;
          break;
        }
      }
      if (all)
        if (auto failure = visit(r, c)) return failure;
    }
  }
  return std::nullopt;
}

// The numbers of the value area at the matching places: their sum and count.
std::optional<FormulaValue> matching_numbers(Interpreter& in, const std::vector<Condition>& conditions,
                                             const Area& values, Summation& sum, double& count) {
  double outside = 0;
  return each_match(in, conditions, values, outside, [&](uint32_t r, uint32_t c) -> std::optional<FormulaValue> {
    const FormulaValue v = value_at(in, values, r, c);
    if (v.is_failure()) return v;
    if (v.is_number()) {
      sum.add(v.as_number());
      ++count;
    }
    return std::nullopt;
  });
}

// The sum, or the average, of the numbers at the matching places.
template <bool average>
Operand sum_or_average(Interpreter& in, const std::vector<Condition>& conditions, const Area& values) {
  Summation sum;
  double count = 0;
  if (auto failure = matching_numbers(in, conditions, values, sum, count)) return failed(failure);
  if (!average) return number_result(sum.total());
  if (count == 0) return FormulaValue::error(ErrorCode::DivideByZero);
  return number_result(sum.total() / count);
}

// The value area of SUMIF and AVERAGEIF: the third argument sized as the
// range (from its top-left cell), or the range itself.
std::optional<FormulaValue> values_beside(Call& call, const Area& range, Area& out) {
  out = range;
  if (call.missing(2)) return std::nullopt;
  Area given;
  if (auto failure = range_argument(call, 2, given)) return failure;
  out = Area(given.sheet, {given.first_row, given.first_col, given.first_row + range.rows() - 1,
                           given.first_col + range.cols() - 1});
  return std::nullopt;
}

// SUMIF(range; criterion[; values]) and AVERAGEIF alike.
template <bool average>
Operand run_one_condition(Call& call) {
  std::vector<Condition> conditions;
  if (auto failure = conditions_from(call, 0, conditions)) return failed(failure);
  Area values;
  if (auto failure = values_beside(call, conditions[0].range, values)) return failed(failure);
  return sum_or_average<average>(call.interpreter(), conditions, values);
}

// SUMIFS(values; range1; criterion1; ...) and AVERAGEIFS alike.
template <bool average>
Operand run_many_conditions(Call& call) {
  if (call.size() % 2 == 0) return FormulaValue::error(ErrorCode::Value);
  Area values;
  if (auto failure = range_argument(call, 0, values)) return failed(failure);
  std::vector<Condition> conditions;
  if (auto failure = conditions_from(call, 1, conditions)) return failed(failure);
  if (values.rows() != conditions[0].range.rows() || values.cols() != conditions[0].range.cols())
    return FormulaValue::error(ErrorCode::Value);
  return sum_or_average<average>(call.interpreter(), conditions, values);
}

// COUNTIF(range; criterion) and COUNTIFS(range1; criterion1; ...).
Operand run_count_if(Call& call) {
  if (call.size() % 2 != 0) return FormulaValue::error(ErrorCode::Value);
  std::vector<Condition> conditions;
  if (auto failure = conditions_from(call, 0, conditions)) return failed(failure);
  double count = 0, outside = 0;
  if (auto failure = each_match(call.interpreter(), conditions, std::nullopt, outside,
                                [&](uint32_t, uint32_t) -> std::optional<FormulaValue> {
                                  ++count;
                                  return std::nullopt;
                                }))
    return failed(failure);
  return FormulaValue::number(count + outside);
}

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::SumIf, 2, 3, false, run_one_condition<false>},
    FunctionEntry{FunctionId::AverageIf, 2, 3, false, run_one_condition<true>},
    FunctionEntry{FunctionId::SumIfs, 3, kManyArgs, false, run_many_conditions<false>},
    FunctionEntry{FunctionId::AverageIfs, 3, kManyArgs, false, run_many_conditions<true>},
    FunctionEntry{FunctionId::CountIf, 2, 2, false, run_count_if},
    FunctionEntry{FunctionId::CountIfs, 2, kManyArgs, false, run_count_if},
};

}  // namespace

std::span<const FunctionEntry> criteria_functions() { return kFunctions; }

}  // namespace vers::engine::formula
