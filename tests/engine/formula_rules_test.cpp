// The small rules every formula leans on: approximate equality and the sums
// and roundings built on it, numbers as text and text as numbers, the
// conditions of SUMIF and COUNTIF with their wildcards, and letter case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/formula/approx.h"
#include "engine/formula/criteria.h"
#include "engine/formula/number_text.h"
#include "engine/formula/text_case.h"
#include "formula_printing.h"

namespace vers::engine::formula {
namespace {

// 0.1+0.2 and 0.3 are neighbouring doubles. Doubles near 1e15 lie 0.125 apart, so 1e15+0.3 is
// stored as 1e15+0.25. Both pairs count as equal, while 1 and 1.00000000000001 are about 45 units
// apart in the last place and do not.
TEST(FormulaRules, NumbersAreEqualWithinTheRoundingOfTheirLastBits) {
  struct Case {
    double a, b;
    bool equal;
  };
  const Case cases[] = {
      {0.1 + 0.2, 0.3, true},
      {1, 1.0000000000000002, true},
      {1e15 + 0.3, 1e15, true},
      {1, 1.00000000000001, false},
      {0, 1e-300, false},  // nothing is nearly zero: zero is zero
      {-1, 1, false},
      {4503599627370496.0, 4503599627370497.0, false},  // two whole numbers are never nearly equal
      {INFINITY, INFINITY, true},
      {NAN, NAN, false},
  };
  for (const Case& c : cases) EXPECT_EQ(approx_equal(c.a, c.b), c.equal) << c.a << " " << c.b;
  // Added plainly, 0.1+0.2 and -0.3 leave 5.55e-17; approx_add gives exactly 0 for such a remnant
  // of cancellation.
  EXPECT_EQ(approx_add(0.1 + 0.2, -0.3), 0);
  EXPECT_EQ(approx_subtract(0.3, 0.1 + 0.2), 0);
  // 10.1-10 is 0.09999999999999964, a real tenth rather than a remnant, so it is kept.
  EXPECT_NE(approx_subtract(10.1, 10), 0);
  EXPECT_EQ(approx_add(1, 2), 3);
}

TEST(FormulaRules, RoundsTheValueItShows) {
  // 0.1+0.2 is stored as 0.30000000000000004 and comes back as 0.3.
  EXPECT_EQ(approx_value(0.1 + 0.2), 0.3);
  // 0.3/0.1 is stored as 2.9999999999999996 and comes back as 3.
  EXPECT_EQ(approx_value(0.3 / 0.1), 3);
  EXPECT_EQ(approx_value(0.5), 0.5);
  struct Case {
    double v;
    int places;
    Rounding mode;
    double rounded;
  };
  // 2.675 and 1.005 are stored just below their halves, so plain rounding would give 2.67 and
  // 1.00. The expected 2.68 and 1.01 show the rounding works on the value as shown. Halves go away
  // from zero (-2.5 to -3), negative places round to hundreds, and 0.3/0.1 truncates to 3, not 2.
  const Case cases[] = {
      {2.675, 2, Rounding::Nearest, 2.68},
      {1.005, 2, Rounding::Nearest, 1.01},
      {-2.5, 0, Rounding::Nearest, -3},
      {0.5, 0, Rounding::Nearest, 1},
      {1234.5678, -2, Rounding::Nearest, 1200},
      {123456, -7, Rounding::Nearest, 0},
      {1e20, 2, Rounding::Nearest, 1e20},
      {0.3 / 0.1, 0, Rounding::TowardZero, 3},
      {-2.99, 0, Rounding::TowardZero, -2},
      {1234.567, 2, Rounding::TowardZero, 1234.56},
      {3.000000001, 2, Rounding::AwayFromZero, 3.01},
      {0.1 * 3, 1, Rounding::AwayFromZero, 0.3},
      {-2.01, 0, Rounding::AwayFromZero, -3},
  };
  // Away from zero, any real excess rounds up (3.000000001 to 3.01), yet 0.1*3, stored as
  // 0.30000000000000004, stays 0.3 at one place.
  for (const Case& c : cases) EXPECT_EQ(round_to_places(c.v, c.places, c.mode), c.rounded) << c.v << " " << c.places;
}

// The total is kept so the small errors of adding tenths cancel. An empty sum is 0, and a single
// value comes back unchanged.
TEST(FormulaRules, SumsAsLibreOfficeDoes) {
  auto total = [](std::vector<double> values) {
    Summation s;
    for (double v : values) s.add(v);
    return s.total();
  };
  EXPECT_EQ(total({0.1, 0.2, -0.3}), 0);
  EXPECT_EQ(total(std::vector<double>(10, 0.1)), 1);  // added one by one: 0.9999999999999999
  EXPECT_EQ(total({}), 0);
  EXPECT_EQ(total({2.5}), 2.5);
}

// Fifteen significant digits at most, so 2/3 ends in 7. Negative zero loses its sign, and 1e15
// switches to E notation while the fifteen-digit 123456789012345 stays plain. Small numbers stay
// plain down to 1e-9, but 1.5e-10 takes an exponent.
TEST(FormulaRules, WritesNumbersAsTheGeneralFormatDoes) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-1.0 / 3, "-0.333333333333333"},
      {0.1 + 0.2, "0.3"},
      {12.5, "12.5"},
      {100000, "100000"},
      {1234567.891, "1234567.891"},
      {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
      {1e20, "1E+20"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {0.0001, "0.0001"},
      {1e-9, "0.000000001"},
      {1.5e-10, "1.5E-10"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(number_to_text(v), text) << v;
}

// Accepted: spaces around the number, a sign, a leading point, an exponent and a trailing percent
// that divides by 100. Refused: blank text, a decimal comma, inf, nan, hex, a value past the
// double range, a lone percent and an inner space.
TEST(FormulaRules, ReadsTextAsANumberOnlyWhenItIsOne) {
  const std::pair<const char*, double> numbers[] = {
      {"12", 12}, {" -3.5 ", -3.5}, {"1e3", 1000}, {".5", 0.5}, {"+4", 4}, {"50%", 0.5}, {"1E+308", 1e308},
  };
  for (const auto& [text, v] : numbers) {
    ASSERT_TRUE(text_to_number(text)) << text;
    EXPECT_EQ(*text_to_number(text), v) << text;
  }
  for (const char* text : {"", " ", "abc", "1,5", "inf", "nan", "0x10", "1e999", "%", "12 3"})
    EXPECT_FALSE(text_to_number(text)) << text;
}

TEST(FormulaRules, MatchesTheConditionsOfSumifAndCountif) {
  // Cell i here is character i of each expected string: the number 5, the text 5, apple, Apple,
  // TRUE, an empty cell, empty text, the #N/A error and the text #N/A.
  const std::vector<FormulaValue> cells = {
      FormulaValue::number(5),      FormulaValue::text("5"),    FormulaValue::text("apple"),
      FormulaValue::text("Apple"),  FormulaValue::boolean(true), FormulaValue(),
      FormulaValue::text(""),       FormulaValue::error(ErrorCode::NotAvailable), FormulaValue::text("#N/A"),
  };
  // which of the cells above each criterion meets, as a string of 0 and 1
  const std::pair<FormulaValue, const char*> cases[] = {
      {FormulaValue::number(5), "100000000"},
      {FormulaValue::text("5"), "110000000"},
      {FormulaValue::text("=5"), "110000000"},
      {FormulaValue::text(">0"), "100000000"},
      {FormulaValue::text("<>5"), "001111111"},
      {FormulaValue::text("apple"), "001100000"},
      {FormulaValue::text("a*"), "001100000"},
      {FormulaValue::text("?PPLE"), "001100000"},
      {FormulaValue::text("<>apple"), "110011111"},
      {FormulaValue::text(""), "000001100"},
      {FormulaValue::text("="), "000001000"},
      {FormulaValue::text("<>"), "111110111"},
      {FormulaValue::boolean(true), "000010000"},
      {FormulaValue::text("TRUE"), "000010000"},
      {FormulaValue::text("#N/A"), "000000011"},
      {FormulaValue::text(">b"), "000000000"},
      {FormulaValue::text(">=apple"), "001100000"},
  };
  // The number 5 meets only the number, but the text 5 meets both fives. The empty criterion meets
  // the empty cell and the empty text, = meets only the empty cell, and <> meets every cell but
  // that one. The text #N/A meets the error and the text alike, and >b meets nothing, since apple
  // sorts before b.
  for (const auto& [criterion_value, expected] : cases) {
    const Criterion criterion(criterion_value);
    std::string got;
    for (const FormulaValue& cell : cells) got += criterion.matches(cell) ? '1' : '0';
    EXPECT_EQ(got, expected) << describe(criterion_value);
  }
}

TEST(FormulaRules, MatchesWildcardsIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // ~ takes the next * or ? literally, and * may match nothing. ? needs exactly one character,
  // even a two-byte Cyrillic letter, and case is ignored for Cyrillic too, Ё included.
  const Case cases[] = {
      {"a*c", "abbbc", true},  {"a*c", "ab", false},   {"a~*c", "a*c", true}, {"a~*c", "abc", false},
      {"*", "", true},         {"?", "", false},       {"?", "я", true},      {"Ё*", "ёлка", true},
      {"a*b*c", "aXbYc", true}, {"a*b", "ab", true},    {"*b", "abab", true},  {"АБВ", "абв", true},
      {"a?c", "abbc", false},   {"~?", "?", true},      {"~?", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

// Latin-1 and Cyrillic letters change case, ё and Ё included; digits and ß stay as they are.
TEST(FormulaRules, ChangesTheCaseOfLatinAndCyrillicLetters) {
  EXPECT_EQ(to_upper_case("мир ёж abc 1ß"), "МИР ЁЖ ABC 1ß");
  EXPECT_EQ(to_lower_case("ÀÉÎ Ё ABC"), "àéî ё abc");
}

}  // namespace
}  // namespace vers::engine::formula
