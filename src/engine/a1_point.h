// One end of a cell reference in A1 notation ("$B$7", "B", "7"), as the
// XML workbook formats and formula texts write it, and the largest sheet a
// reference may name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vers::engine {

// The largest sheet any format describes: LibreOffice's largest sheets
// have 16,384 columns and 16,777,216 rows.
constexpr uint32_t kMaxColumns = 16384;
constexpr uint32_t kMaxRows = 1u << 24;

// A cell, or a whole column (no row) or row (no column), 0-based; the
// dollar signs written before the column and the row. A '$' with no row
// after it ("B$") is kept as row_absolute without a row: formulas refuse
// it, an address that ignores the signs reads the column.
struct A1Point {
  std::optional<uint32_t> row;
  std::optional<uint32_t> col;
  bool row_absolute = false;
  bool col_absolute = false;
};

// Reads the whole text as one point; nothing when it is not one or lies
// outside the largest sheet.
std::optional<A1Point> parse_a1_point(std::string_view text);

}  // namespace vers::engine
