/*
 * Parses one end of an A1 reference in a single left-to-right pass. It reads an optional '$', up
 * to three column letters, an optional '$' and up to nine digits, and rejects any text left over
 * or any value past the largest sheet.
 */
#include "engine/a1_point.h"

namespace vers::engine {

std::optional<A1Point> parse_a1_point(std::string_view text) {
  size_t pos = 0;
  A1Point point;
  if (pos < text.size() && text[pos] == '$') {
    point.col_absolute = true;
    ++pos;
  }
  uint64_t col = 0;
  size_t letters = 0;
  for (; pos < text.size(); ++pos, ++letters) {
    char c = text[pos];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Letters stop at three, so "ABCD1" leaves "D1" unread and fails the final check. "XFD" gives
    // (24*26+6)*26+4 = 16384, the last column allowed.
    if (c < 'A' || c > 'Z' || letters == 3) break;
    col = col * 26 + uint64_t(c - 'A' + 1);
  }
  if (letters > 0) {
    if (col > kMaxColumns) return std::nullopt;
    point.col = uint32_t(col - 1);
  }
  if (pos < text.size() && text[pos] == '$') {
    if (letters == 0 && pos > 0) return std::nullopt;  // "$$7"
    point.row_absolute = true;
    ++pos;
  }
  if (letters == 0 && point.col_absolute) {  // "$7": the '$' belongs to the row
    point.col_absolute = false;
    point.row_absolute = true;
  }
  uint64_t row = 0;
  size_t digits = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9; ++pos, ++digits)
    row = row * 10 + uint64_t(text[pos] - '0');
  if (digits > 0) {
    if (row == 0 || row > kMaxRows) return std::nullopt;
    point.row = uint32_t(row - 1);
  }
  if (pos != text.size() || (letters == 0 && digits == 0)) return std::nullopt;
  return point;
}

}  // namespace vers::engine
