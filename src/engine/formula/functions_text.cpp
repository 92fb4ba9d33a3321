// LEN, TRIM, LEFT, RIGHT, MID, UPPER, LOWER, VALUE, EXACT, CONCATENATE,
// CONCAT, REPT, SUBSTITUTE, FIND, SEARCH. Lengths and positions count
// characters, not bytes.
#include <array>
#include <cmath>

#include "engine/codepage.h"
#include "engine/formula/criteria.h"
#include "engine/formula/function_table.h"
#include "engine/formula/number_text.h"
#include "engine/formula/text_case.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

// Decodes UTF-8 into code points: next_code_point reads one at pos and moves pos past it, so the
// loop ends at the end of the bytes. LEN, LEFT, RIGHT, MID, FIND and SEARCH measure and cut this
// form, so "é", two bytes in UTF-8, counts as one character.
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (size_t pos = 0; pos < utf8.size();) out += next_code_point(utf8, pos);
  return out;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// A result longer than kMaxTextBytes bytes becomes the Value error instead of text.
FormulaValue text_result(std::string text) {
  if (text.size() > kMaxTextBytes) return FormulaValue::error(ErrorCode::Value);
  return FormulaValue::text(std::move(text));
}

Operand run_len(Call& call) {
  std::string s;
  if (auto failure = call.text(0, s)) return failed(failure);
  return FormulaValue::number(double(code_points(s).size()));
}

// TRIM: no blanks at either end, and one blank where there were several.
Operand run_trim(Call& call) {
  std::string s, out;
  if (auto failure = call.text(0, s)) return failed(failure);
  for (char c : s) {
    // A blank is dropped when nothing has been kept yet (leading blanks) or the last kept
    // character is a blank (a run). Only the plain space counts; other whitespace stays. "  a   b
    // " becomes "a b " here.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  // A run at the end leaves one trailing blank, removed here, so "a b " ends as "a b".
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return FormulaValue::text(std::move(out));
}

// The count argument of LEFT and RIGHT: 1 when left out, never negative.
std::optional<FormulaValue> count_argument(Call& call, size_t i, double& out) {
  out = 1;
  if (call.size() <= i) return std::nullopt;
  if (auto failure = call.whole_number(i, out)) return failure;
  if (out < 0) return FormulaValue::error(ErrorCode::Value);
  return std::nullopt;
}

template <bool from_left>
Operand run_side(Call& call) {
  std::string s;
  double count = 0;
  if (auto failure = call.text(0, s)) return failed(failure);
  if (auto failure = count_argument(call, 1, count)) return failed(failure);
  const std::u32string text = code_points(s);
  // The count is capped at 1e9 before the cast to size_t, then at the text's length:
  // RIGHT("abc";5) takes all 3 characters, while RIGHT("abc";2) starts at index 1 and gives "bc".
  const size_t n = std::min(text.size(), size_t(std::min(count, 1e9)));
  return FormulaValue::text(utf8(from_left ? text.substr(0, n) : text.substr(text.size() - n)));
}

Operand run_mid(Call& call) {
  std::string s;
  double start = 0, count = 0;
  if (auto failure = call.text(0, s)) return failed(failure);
  if (auto failure = call.whole_number(1, start)) return failed(failure);
  if (auto failure = call.whole_number(2, count)) return failed(failure);
  if (start < 1 || count < 0) return FormulaValue::error(ErrorCode::Value);
  const std::u32string text = code_points(s);
  // A start past the last character gives empty text, as in MID("abc";4;1); otherwise substr stops
  // at the end, so MID("abc";2;10) is "bc".
  if (start > double(text.size())) return FormulaValue::text("");
  return FormulaValue::text(utf8(text.substr(size_t(start) - 1, size_t(std::min(count, 1e9)))));
}

template <bool upper>
Operand run_case(Call& call) {
  std::string s;
  if (auto failure = call.text(0, s)) return failed(failure);
  return FormulaValue::text(upper ? to_upper_case(s) : to_lower_case(s));
}

Operand run_value(Call& call) {
  const FormulaValue v = call.value(0);
  // Errors and numbers pass through unchanged, and an empty argument counts as 0. Text goes
  // through text_to_number; text it cannot read, and any other kind of value, gives the Value
  // error.
  if (v.is_failure() || v.is_number()) return v;
  if (v.is_empty()) return FormulaValue::number(0);
  if (v.is_text())
    if (const auto n = text_to_number(v.as_text())) return FormulaValue::number(*n);
  return FormulaValue::error(ErrorCode::Value);
}

Operand run_exact(Call& call) {
  std::string a, b;
  if (auto failure = call.text(0, a)) return failed(failure);
  if (auto failure = call.text(1, b)) return failed(failure);
  return FormulaValue::boolean(a == b);
}

Operand run_concatenate(Call& call) {
  std::string out;
  for (size_t i = 0; i < call.size(); ++i) {
    std::string piece;
    if (auto failure = call.text(i, piece)) return failed(failure);
    out += piece;
    if (out.size() > kMaxTextBytes) return FormulaValue::error(ErrorCode::Value);
  }
  return text_result(std::move(out));
}

// CONCAT joins the cells of areas too.
Operand run_concat(Call& call) {
  std::string out;
  std::optional<FormulaValue> failure;
  for (size_t i = 0; i < call.size() && !failure; ++i) {
    // each_value hands the lambda every value of argument i, cell by cell for areas, and returning
    // false stops the walk. A piece's failure is kept in `failure`, which also ends the outer
    // loop, while whatever failure each_value itself returns is passed on at once.
    if (auto stopped = call.each_value(i, [&](const FormulaValue& v, bool) {
          std::string piece;
          failure = to_text(v, piece);
          out += piece;
          if (!failure && out.size() > kMaxTextBytes) failure = FormulaValue::error(ErrorCode::Value);
          return !failure;
        }))
      return failed(stopped);
  }
  if (failure) return failed(failure);
  return text_result(std::move(out));
}

Operand run_rept(Call& call) {
  std::string s, out;
  double times = 0;
  if (auto failure = call.text(0, s)) return failed(failure);
  if (auto failure = call.whole_number(1, times)) return failed(failure);
  // The size is checked before anything is built: a 3-byte text repeated 2 times needs 6 bytes. A
  // negative count is the Value error, and a count of 0 gives empty text.
  if (times < 0 || double(s.size()) * times > double(kMaxTextBytes)) return FormulaValue::error(ErrorCode::Value);
  for (double i = 0; i < times; ++i) out += s;
  return text_result(std::move(out));
}

Operand run_substitute(Call& call) {
  std::string s, from, to;
  double which = 0;
  if (auto failure = call.text(0, s)) return failed(failure);
  if (auto failure = call.text(1, from)) return failed(failure);
  if (auto failure = call.text(2, to)) return failed(failure);
  if (call.size() > 3) {
    if (auto failure = call.whole_number(3, which)) return failed(failure);
    // When given, the instance number must be 1 or more; left at 0, it means every match is
    // replaced.
    if (which < 1) return FormulaValue::error(ErrorCode::Value);
  }
  // An empty search text returns the text unchanged. Without this, find would match at pos every
  // time and pos = at + 0 would never move forward.
  if (from.empty()) return FormulaValue::text(std::move(s));
  std::string out;
  size_t pos = 0, found = 0;
  // Each search resumes after the last match, so matches never overlap: SUBSTITUTE("aaa";"aa";"b")
  // matches at 0, resumes at 2 and gives "ba".
  for (size_t at; (at = s.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    ++found;
    out.append(s, pos, at - pos);
    // Every match is replaced when which is 0; otherwise only the which-th is, and the others are
    // copied back. SUBSTITUTE("a-b-c";"-";"+";2) gives "a-b+c".
    out += which == 0 || double(found) == which ? to : from;
    if (out.size() > kMaxTextBytes) return FormulaValue::error(ErrorCode::Value);
  }
  out.append(s, pos);
  return text_result(std::move(out));
}

// FIND (case counts) and SEARCH (case ignored, wildcards): the position of
// the first text in the second, from an optional start.
template <bool search>
Operand run_find(Call& call) {
  std::string what, within;
  double start = 1;
  if (auto failure = call.text(0, what)) return failed(failure);
  if (auto failure = call.text(1, within)) return failed(failure);
  if (call.size() > 2)
    if (auto failure = call.whole_number(2, start)) return failed(failure);
  const std::u32string text = code_points(within), pattern = code_points(what);
  // Start is 1-based and may be one past the last character, where only an empty search text is
  // found.
  if (start < 1 || start > double(text.size()) + 1) return FormulaValue::error(ErrorCode::Value);
  for (size_t at = size_t(start) - 1; at <= text.size(); ++at) {
    // Each position tried costs one unit of the interpreter's work budget, and once the budget is
    // spent the search ends with the exhausted result.
    if (!call.interpreter().spend(1)) return call.interpreter().exhausted();
    const std::u32string_view rest = std::u32string_view(text).substr(at);
    // SEARCH appends "*" so that wildcard_match only has to match the start of the rest; FIND
    // compares the first pattern.size() code points. FIND("b";"abc") matches at index 1 and
    // returns 2.
    const bool found = search ? wildcard_match(utf8(pattern) + "*", utf8(rest))
                              : rest.substr(0, pattern.size()) == pattern;
    if (found) return FormulaValue::number(double(at) + 1);
  }
  return FormulaValue::error(ErrorCode::Value);
}

constexpr std::array kFunctions{
    FunctionEntry{FunctionId::Len, 1, 1, true, run_len},
    FunctionEntry{FunctionId::Trim, 1, 1, true, run_trim},
    FunctionEntry{FunctionId::Left, 1, 2, true, run_side<true>},
    FunctionEntry{FunctionId::Right, 1, 2, true, run_side<false>},
    FunctionEntry{FunctionId::Mid, 3, 3, true, run_mid},
    FunctionEntry{FunctionId::Upper, 1, 1, true, run_case<true>},
    FunctionEntry{FunctionId::Lower, 1, 1, true, run_case<false>},
    FunctionEntry{FunctionId::Value, 1, 1, true, run_value},
    FunctionEntry{FunctionId::Exact, 2, 2, true, run_exact},
    FunctionEntry{FunctionId::Concatenate, 1, kManyArgs, true, run_concatenate},
    FunctionEntry{FunctionId::Concat, 1, kManyArgs, false, run_concat},
    FunctionEntry{FunctionId::Rept, 2, 2, true, run_rept},
    FunctionEntry{FunctionId::Substitute, 3, 4, true, run_substitute},
    FunctionEntry{FunctionId::Find, 2, 3, true, run_find<false>},
    FunctionEntry{FunctionId::Search, 2, 3, true, run_find<true>},
};

}  // namespace

std::span<const FunctionEntry> text_functions() { return kFunctions; }

}  // namespace vers::engine::formula
