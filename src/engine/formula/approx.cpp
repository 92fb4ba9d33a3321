/*
 * Floating-point helpers that forgive the last few bits of rounding error. Two values within about
 * 2^-48 of each other count as equal, and a sum or difference of such values comes out as exactly
 * 0. Values are snapped to 15 significant digits before they are rounded or floored. Summation
 * keeps a compensated running total and holds back its newest term, so that term can cancel
 * against the rest.
 */
#include "engine/formula/approx.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vers::engine::formula {
namespace {

constexpr double k2Pow48 = 281474976710656.0;
constexpr double k2Pow52 = 4503599627370496.0;
constexpr double k2Pow53 = 9007199254740992.0;

bool is_representable_integer(double v) { return v < k2Pow53 && v == std::trunc(v); }

// Binary digits after the point: 0.5 has one, 0.1 has many.
int bits_after_point(double v) {
  int exponent = 0;
  const double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, 0.5 <= mantissa < 1
  // For example, 3.25 has mantissa 0.8125 and exponent 2; its bits end in 49 zeros, so 53 - 2 - 49
  // = 2.
  const uint64_t bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  const int trailing = bits == 0 ? 53 : std::countr_zero(bits);
  return 53 - exponent - trailing;
}

}  // namespace

bool approx_equal(double a, double b) {
  if (a == b) return true;
  if (a == 0 || b == 0 || std::signbit(a) != std::signbit(b)) return false;
  const double d = std::fabs(a - b);
  if (!std::isfinite(d)) return false;
  a = std::fabs(a);
  b = std::fabs(b);
  // For example, 0.1 + 0.2 and 0.3 differ by about 5.6e-17, which is below 0.3 / 2^48 (about
  // 1.1e-15).
  if (d >= a / k2Pow48 || d >= b / k2Pow48) return false;
  return !(is_representable_integer(a) && is_representable_integer(b));
}

double approx_add(double a, double b) {
  if (((a < 0 && b > 0) || (a > 0 && b < 0)) && approx_equal(a, -b)) return 0;
  return a + b;
}

double approx_subtract(double a, double b) {
  if (((a < 0 && b < 0) || (a > 0 && b > 0)) && approx_equal(a, b)) return 0;
  return a - b;
}

double approx_value(double v) {
  if (v == 0 || !std::isfinite(v)) return v;
  const double magnitude = std::fabs(v);
  if (is_representable_integer(magnitude) || bits_after_point(magnitude) <= 11) return v;
  // The C library prints and reads back decimals exactly.
  char digits[40];
  // 1.005 * 100, held as 100.49999999999999, prints as 1.00500000000000e+02 and reads back as
  // 100.5.
  std::snprintf(digits, sizeof digits, "%.14e", v);
  return std::strtod(digits, nullptr);
}

double approx_floor(double v) { return std::floor(approx_value(v)); }

double round_to_places(double v, int places, Rounding mode) {
  if (v == 0 || !std::isfinite(v)) return v;
  if (places == 0 && mode == Rounding::Nearest) return std::round(v);
  const bool negative = v < 0;
  double magnitude = std::fabs(v);
  // Whole numbers have no decimals to round.
  if (places >= 0 && (magnitude >= k2Pow52 || is_representable_integer(magnitude))) return v;
  if (places > 308) places = 308;
  if (places < -308) places = -308;
  const double factor = std::pow(10.0, std::abs(places));
  // Negative places divide: 1234 rounded to -2 places scales to 12.34, rounds to 12, and gives
  // 1200.
  double scaled = places > 0 ? magnitude * factor : magnitude / factor;
  if (!std::isfinite(scaled)) return v;
  scaled = approx_value(scaled);
  switch (mode) {
    case Rounding::Nearest:
      scaled = std::round(scaled);
      break;
    case Rounding::TowardZero:
      scaled = std::floor(scaled);
      break;
    case Rounding::AwayFromZero:
      scaled = std::ceil(scaled);
      break;
  }
  magnitude = places > 0 ? scaled / factor : scaled * factor;
  return negative ? -magnitude : magnitude;
}

void Summation::add(double v) {
  if (v == 0) return;
  if (last_ == 0) {
    last_ = v;
    return;
  }
  // The newest value waits in last_ so that total can cancel it: 0.1, 0.2 and -0.3 total exactly
  // 0.
  const double t = sum_ + last_;
  error_ += std::fabs(sum_) >= std::fabs(last_) ? (sum_ - t) + last_ : (last_ - t) + sum_;
  sum_ = t;
  last_ = v;
}

double Summation::total() const { return approx_add(sum_ + error_, last_); }

}  // namespace vers::engine::formula
