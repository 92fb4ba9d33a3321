/*
 * Builds and throws the errors for the bounds that limits.h names. exceeded wraps the file name in
 * guillemets and hands it to exceeded_at, which writes the full message and throws LimitExceeded.
 * check_count, check_area and check_cell_text each test a value against its bound and call one of
 * these when the value is past it.
 */
#include "engine/limits.h"

#include "engine/error.h"

namespace vers::engine::limits {

// The shift rounds down: 32 << 20 gives "32 МиБ", but 1.5 MiB would read "1 МиБ".
std::string in_mib(uint64_t bytes) {
  std::string text = std::to_string(bytes >> 20);
  text += " МиБ";
  return text;
}

void exceeded(const std::string& file, const std::string& what) {
  std::string where = "«";
  where += file;
  where += "»";
  exceeded_at(where, what);
}

void exceeded_at(const std::string& where, const std::string& what) {
  std::string message = "Файл ";
  message += where;
  message += " не читается: ";
  message += what;
  message += " — это больше, чем бывает в настоящей книге";
  throw EngineError(ErrorKind::LimitExceeded, message);
}

void check_count(const std::string& file, size_t count, size_t limit, const char* noun) {
  // A count equal to the limit passes.
  if (count <= limit) return;
  std::string what = "в книге больше ";
  what += std::to_string(limit);
  what += ' ';
  what += noun;
  exceeded(file, what);
}


// Reversed bounds are refused before the size is computed, so each extent below is at least 1.
void check_area(const std::string& file, const std::string& sheet, const CellArea& area) {
  if (area.last_row < area.first_row || area.last_col < area.first_col)
    throw EngineError(ErrorKind::MissingTable, "Книга «" + file + "», лист «" + sheet + "»: неверная область ячеек");
  // In 64 bits: rows() wraps to 0 for an area of all 2^32 rows.
  const uint64_t rows = uint64_t(area.last_row) - area.first_row + 1;
  const uint64_t cols = uint64_t(area.last_col) - area.first_col + 1;
  // For example, rows 1 to 2000 and columns 1 to 2001 give 4,002,000 cells, which is past
  // 4,000,000, so the call throws.
  if (rows * cols > kMaxAreaCells) {
    std::string what = "область листа «";
    what += sheet;
    what += "» из ";
    what += std::to_string(rows * cols);
    what += " ячеек, а читается не больше ";
    what += std::to_string(kMaxAreaCells);
    exceeded(file, what);
  }
}

void check_cell_text(size_t size, const std::string& where) {
  // A size equal to kMaxCellText passes; one byte more throws.
  if (size > kMaxCellText) exceeded_at(where, "текст ячейки длиннее " + in_mib(kMaxCellText));
}

}  // namespace vers::engine::limits
