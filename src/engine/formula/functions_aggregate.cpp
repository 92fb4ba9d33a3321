// SUM, PRODUCT, SUMSQ, MIN, MAX, AVERAGE, COUNT, COUNTA, COUNTBLANK and
// SUMPRODUCT. As in Excel, only numbers count from cells and arrays; a value
// written in the call counts when it reads as a number (a Boolean, "3").
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/formula/approx.h"
#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

// Calls add(number) for each number the arguments hold; gives the first
// failure met (an error value in a cell, a text written in the call that
// is no number).
template <typename Add>
std::optional<FormulaValue> each_number(Call& call, Add add) {
  std::optional<FormulaValue> failure;
  for (size_t i = 0; i < call.size() && !failure; ++i) {
    auto stopped = call.each_value(i, [&](const FormulaValue& v, bool direct) {
      if (v.is_failure()) {
        failure = v;
        return false;
      }
      if (v.is_number()) {
        add(v.as_number());
      } else if (direct && !v.is_empty()) {
        double n = 0;
        failure = to_number(v, n);
        if (failure) return false;
        add(n);
      }
      return true;
    });
    if (stopped) return stopped;
  }
  return failure;
}

Operand run_sum(Call& call) {
  Summation sum;
  if (auto failure = each_number(call, [&](double v) { sum.add(v); })) return failed(failure);
  return number_result(sum.total());
}

Operand run_sum_of_squares(Call& call) {
  Summation sum;
  if (auto failure = each_number(call, [&](double v) { sum.add(v * v); })) return failed(failure);
  return number_result(sum.total());
}

Operand run_product(Call& call) {
  double product = 1;
  bool any = false;
  if (auto failure = each_number(call, [&](double v) {
        product *= v;
        any = true;
      }))
    return failed(failure);
  return number_result(any ? product : 0);
}

template <bool is_min>
Operand run_extreme(Call& call) {
  double extreme = is_min ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  bool any = false;
  if (auto failure = each_number(call, [&](double v) {
        extreme = is_min ? std::min(extreme, v) : std::max(extreme, v);
        any = true;
      }))
    return failed(failure);
  return FormulaValue::number(any ? extreme : 0);
}

Operand run_average(Call& call) {
  Summation sum;
  double count = 0;
  if (auto failure = each_number(call, [&](double v) {
        sum.add(v);
        ++count;
      }))
    return failed(failure);
  if (count == 0) return FormulaValue::error(ErrorCode::DivideByZero);
  return number_result(sum.total() / count);
}

// COUNT: numbers; written in the call also Booleans and texts that read as
// numbers. Error values are passed over, "not computed" is not.
Operand run_count(Call& call) {
  double count = 0;
  std::optional<FormulaValue> failure;
  for (size_t i = 0; i < call.size() && !failure; ++i) {
    auto stopped = call.each_value(i, [&](const FormulaValue& v, bool direct) {
      double n = 0;
      if (v.is_not_computed()) failure = v;
      else if (v.is_number() || (direct && (v.is_boolean() || (v.is_text() && !to_number(v, n))))) ++count;
      return !failure;
    });
    if (stopped) return failed(stopped);
  }
  if (failure) return failed(failure);
  return FormulaValue::number(count);
}

Operand run_count_values(Call& call) {
  double count = 0;
  std::optional<FormulaValue> failure;
  for (size_t i = 0; i < call.size() && !failure; ++i) {
    auto stopped = call.each_value(i, [&](const FormulaValue& v, bool direct) {
      if (v.is_not_computed()) failure = v;
      else if (direct || !v.is_empty()) ++count;
      return !failure;
    });
    if (stopped) return failed(stopped);
  }
  if (failure) return failed(failure);
  return FormulaValue::number(count);
}

// COUNTBLANK: empty cells and cells holding empty text.
Operand run_count_blank(Call& call) {
  const Operand o = call.operand(0, Mode::Scalar);
  if (o.is_failure()) return o;
  if (o.kind != Operand::Kind::References) return FormulaValue::error(ErrorCode::Value);
  double cells = 0, filled = 0;
  for (const Area& a : o.areas) cells += double(a.cells());
  std::optional<FormulaValue> failure;
  if (auto stopped = call.each_value(0, [&](const FormulaValue& v, bool) {
        if (v.is_not_computed()) failure = v;
        else if (!v.is_empty() && !(v.is_text() && v.as_text().empty())) ++filled;
        return !failure;
      }))
    return failed(stopped);
  if (failure) return failed(failure);
  return FormulaValue::number(cells - filled);
}

// SUMPRODUCT: its arguments are arrays of one size, computed as arrays;
// whatever is not a number counts as 0.
Operand run_sum_product(Call& call) {
  std::vector<Matrix> arrays(call.size());
  for (size_t i = 0; i < call.size(); ++i) {
    const Operand o = call.operand(i, Mode::Array);
    if (o.is_failure()) return o;
    if (auto failure = call.interpreter().to_matrix(o, arrays[i])) return failed(failure);
    if (arrays[i].rows() != arrays[0].rows() || arrays[i].cols() != arrays[0].cols())
      return FormulaValue::error(ErrorCode::Value);
  }
  Summation sum;
  for (size_t k = 0; k < arrays[0].size(); ++k) {
    double product = 1;
    for (const Matrix& m : arrays) {
      const FormulaValue& v = m.values()[k];
      if (v.is_failure()) return v;
      product *= v.is_number() ? v.as_number() : 0;
    }
    sum.add(product);
  }
  return number_result(sum.total());
}

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::Sum, 0, kManyArgs, false, run_sum},
    FunctionEntry{FunctionId::SumSq, 0, kManyArgs, false, run_sum_of_squares},
    FunctionEntry{FunctionId::Product, 0, kManyArgs, false, run_product},
    FunctionEntry{FunctionId::Min, 1, kManyArgs, false, run_extreme<true>},
    FunctionEntry{FunctionId::Max, 1, kManyArgs, false, run_extreme<false>},
    FunctionEntry{FunctionId::Average, 1, kManyArgs, false, run_average},
    FunctionEntry{FunctionId::Count, 0, kManyArgs, false, run_count},
    FunctionEntry{FunctionId::CountA, 0, kManyArgs, false, run_count_values},
    FunctionEntry{FunctionId::CountBlank, 1, 1, false, run_count_blank},
    FunctionEntry{FunctionId::SumProduct, 1, kManyArgs, false, run_sum_product},
};

}  // namespace

std::span<const FunctionEntry> aggregate_functions() { return kFunctions; }

}  // namespace vers::engine::formula
