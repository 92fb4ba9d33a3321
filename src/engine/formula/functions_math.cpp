// ABS, SIGN, ROUND, ROUNDUP, ROUNDDOWN, INT, TRUNC, MOD, POWER, SQRT: numbers
// in, a number out, element by element over arrays. Rounding looks at the
// value rounded to 15 significant digits, so ROUNDDOWN(0.3/0.1;0) is 3.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/formula/approx.h"
#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

Operand run_abs(Call& call) {
  double x = 0;
  if (auto failure = call.number(0, x)) return failed(failure);
  return number_result(std::fabs(x));
}

Operand run_sign(Call& call) {
  double x = 0;
  if (auto failure = call.number(0, x)) return failed(failure);
  return FormulaValue::number(x > 0 ? 1 : x < 0 ? -1 : 0);
}

// The places of ROUND and its kin: a whole number, 0 when left out.
std::optional<FormulaValue> places(Call& call, int& out) {
  double p = 0;
  if (!call.missing(1))
    if (auto failure = call.whole_number(1, p)) return failure;
  out = static_cast<int>(std::clamp(p, -400.0, 400.0));
  return std::nullopt;
}

template <Rounding mode>
Operand run_round(Call& call) {
  double x = 0;
  int p = 0;
  if (auto failure = call.number(0, x)) return failed(failure);
  if (auto failure = places(call, p)) return failed(failure);
  return number_result(round_to_places(x, p, mode));
}

Operand run_int(Call& call) {
  double x = 0;
  if (auto failure = call.number(0, x)) return failed(failure);
  return number_result(approx_floor(x));
}

Operand run_mod(Call& call) {
  double number = 0, divisor = 0;
  if (auto failure = call.number(0, number)) return failed(failure);
  if (auto failure = call.number(1, divisor)) return failed(failure);
  if (divisor == 0) return FormulaValue::error(ErrorCode::DivideByZero);
  const double rest = approx_subtract(number, approx_floor(number / divisor) * divisor);
  // a rest outside the divisor's range is a quotient too large to hold
  if ((divisor > 0 && (rest < 0 || rest >= divisor)) || (divisor < 0 && (rest > 0 || rest <= divisor)))
    return FormulaValue::error(ErrorCode::Number);
  return number_result(rest);
}

Operand run_power(Call& call) {
  double base = 0, exponent = 0;
  if (auto failure = call.number(0, base)) return failed(failure);
  if (auto failure = call.number(1, exponent)) return failed(failure);
  return power(base, exponent);
}

Operand run_sqrt(Call& call) {
  double x = 0;
  if (auto failure = call.number(0, x)) return failed(failure);
  if (x < 0) return FormulaValue::error(ErrorCode::Number);
  return number_result(std::sqrt(x));
}

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::Abs, 1, 1, true, run_abs},
    FunctionEntry{FunctionId::Sign, 1, 1, true, run_sign},
    FunctionEntry{FunctionId::Round, 1, 2, true, run_round<Rounding::Nearest>},
    FunctionEntry{FunctionId::RoundUp, 1, 2, true, run_round<Rounding::AwayFromZero>},
    FunctionEntry{FunctionId::RoundDown, 1, 2, true, run_round<Rounding::TowardZero>},
    FunctionEntry{FunctionId::Trunc, 1, 2, true, run_round<Rounding::TowardZero>},
    FunctionEntry{FunctionId::Int, 1, 1, true, run_int},
    FunctionEntry{FunctionId::Mod, 2, 2, true, run_mod},
    FunctionEntry{FunctionId::Power, 2, 2, true, run_power},
    FunctionEntry{FunctionId::Sqrt, 1, 1, true, run_sqrt},
};

}  // namespace

std::span<const FunctionEntry> math_functions() { return kFunctions; }

}  // namespace vers::engine::formula
