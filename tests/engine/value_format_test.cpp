// The printed form of numbers: integral values without a fraction, others
// in the shortest form that reads back as the same double.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/value.h"

namespace vers::engine {
namespace {

TEST(ValueFormat, PrintsNumbersAsTheyReadBack) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {606024, "606024"},
      {-17, "-17"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740993.0, "9007199254740992"},        // the double nearest 2^53 + 1
      {9223372036854774784.0, "9223372036854774784"},  // the largest double below 2^63
      {9223372036854775808.0, "9223372036854775808"},  // 2^63 itself
      {-9223372036854775808.0, "-9223372036854775808"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.expected) << c.expected;
  EXPECT_EQ(to_text(Value::number(42)), "42");
}

// Numbers of one decimal, printed by a quicker way, come out as the
// shortest form that reads back: near 0, near 2^40 where that way stops,
// and sums of tenths that are not the nearest double to a tenth.
TEST(ValueFormat, NumbersOfOneDecimalPrintAsTheShortestForm) {
  const auto shortest = [](double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  std::vector<double> values = {0.1, -0.1, 0.5, 1.5, -2.5, 9.9, 10.1, 123456.7, -988812.3, 0x1p40 - 0.5,
                                0x1p40 + 0.5, 0x1p39 + 0.1, 0.1 + 0.2, 0.7 + 0.1, 1e11 + 0.3};
  for (int64_t n = -2000; n <= 2000; ++n) values.push_back(static_cast<double>(n) / 10);
  for (int64_t n = 1; n < 0x1p40 * 10; n = n * 7 + 3) {
    values.push_back(static_cast<double>(n) / 10);
    values.push_back(-static_cast<double>(n) / 10);
  }
  for (const double v : values) {
    if (v == std::trunc(v)) continue;
    EXPECT_EQ(format_number(v), shortest(v)) << shortest(v);
  }
}

}  // namespace
}  // namespace vers::engine
