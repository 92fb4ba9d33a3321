/*
 * Reads A1 cells and areas, quoted sheet names and unquoted search positions; these are pieces
 * that the workbook readers build their range parsing from.
 */
#include "engine/sheet/a1_reference.h"

#include <algorithm>

namespace vers::engine::sheet {

bool parse_a1_cell(std::string_view text, uint32_t& row, uint32_t& col) {
  // Fails unless the point has both a row and a column, so a bare "C" or "7" is rejected and row
  // and col are left untouched.
  const auto point = parse_a1_point(text);
  if (!point || !point->row || !point->col) return false;
  row = *point->row;
  col = *point->col;
  return true;
}

std::optional<CellArea> make_a1_area(const A1Point& first, const std::optional<A1Point>& last,
                                     uint32_t sheet_rows) {
  if (!last) {
    if (!first.row || !first.col) return std::nullopt;
    return CellArea{*first.row, *first.col, *first.row, *first.col};
  }
  // Both ends must be of one kind: cells, whole columns, or whole rows.
  if (first.row.has_value() != last->row.has_value() || first.col.has_value() != last->col.has_value())
    return std::nullopt;
  // A missing row or column spans the whole sheet, so "$A:$C" covers rows 0 to sheet_rows-1 and
  // columns 0 to 2. The min and max make "C3:A1" the same area as "A1:C3".
  const uint32_t r1 = first.row.value_or(0), r2 = last->row.value_or(sheet_rows - 1);
  const uint32_t c1 = first.col.value_or(0), c2 = last->col.value_or(kMaxColumns - 1);
  return CellArea{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

bool read_quoted_name(std::string_view text, size_t& pos, std::string& name) {
  if (pos >= text.size() || text[pos] != '\'') return false;
  std::string out;
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != '\'') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else {
      pos = i + 1;
      name = std::move(out);
      return true;
    }
  }
  // Unterminated quote: pos and name are left as they were.
  return false;
}

size_t find_unquoted(std::string_view text, char c, size_t pos) {
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '\'') quoted = !quoted;  // '' inside quotes toggles twice
    else if (!quoted && text[pos] == c) return pos;
  }
  return std::string_view::npos;
}

}  // namespace vers::engine::sheet
