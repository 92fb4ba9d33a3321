// The arithmetic that makes check formulas come out as the user means them:
// 0.1+0.2 equals 0.3, 0.3/0.1 rounds down to 3. Spreadsheets hold doubles
// and show 15 significant digits; both Excel and LibreOffice forgive the
// rounding error below that. These follow LibreOffice's rules exactly:
// two numbers are equal when they differ by less than 2^-48 of either (and
// are not two different whole numbers); a sum or difference of two such
// nearly equal numbers is zero; rounding and truncation look at the value
// rounded to 15 significant digits. (Excel forgives the same errors by
// similar rules: it compares at 15 digits and zeroes a last subtraction
// near zero.)
#pragma once

namespace vers::engine::formula {

bool approx_equal(double a, double b);
double approx_add(double a, double b);
double approx_subtract(double a, double b);

// The value rounded to 15 significant digits (unchanged when it is a whole
// number or has few binary digits after the point).
double approx_value(double v);
double approx_floor(double v);

enum class Rounding {
  Nearest,     // half away from zero: ROUND
  TowardZero,  // ROUNDDOWN, TRUNC
  AwayFromZero,  // ROUNDUP
};

// v rounded to `places` decimals (negative: to tens, hundreds, ...).
double round_to_places(double v, int places, Rounding mode);

// A sum of many numbers as LibreOffice's SUM makes it: compensated
// (Neumaier) summation, the last term added with approx_add, so that
// SUM(0.1,0.2,-0.3) is 0.
class Summation {
 public:
  void add(double v);
  double total() const;

 private:
  double sum_ = 0;
  double error_ = 0;
  double last_ = 0;
};

}  // namespace vers::engine::formula
