/*
 * Guards for reading a sheet. check_area rejects a cell area whose bounds are reversed or whose
 * cell count exceeds limits::kMaxAreaCells. check_cell_text rejects cell text longer than
 * limits::kMaxCellText. empty_grid then allocates a default-filled grid sized to an area that has
 * already passed check_area.
 */
#include "engine/xml/limits.h"

#include "engine/error.h"
#include "engine/limits.h"


namespace vers::engine::xml {

void check_area(const CellArea& area, const std::string& file, const std::string& sheet) {
  if (area.last_row < area.first_row || area.last_col < area.first_col)
    throw EngineError(ErrorKind::MissingTable, "Книга «" + file + "», лист «" + sheet + "»: неверная область ячеек");
  // Both bounds are inclusive, hence the +1, and the count is taken in 64 bits so the product
  // cannot wrap: rows 1..1000 by columns 1..50 give 50000 cells.
  const uint64_t rows = uint64_t(area.last_row) - area.first_row + 1;
  const uint64_t cols = uint64_t(area.last_col) - area.first_col + 1;
  if (rows * cols > limits::kMaxAreaCells)
    throw EngineError(ErrorKind::LimitExceeded, "Книга «" + file + "», лист «" + sheet + "»: область больше " +
                      std::to_string(limits::kMaxAreaCells) + " ячеек не читается");
}

void check_cell_text(size_t size, const std::string& what) {
  if (size > limits::kMaxCellText)
    throw EngineError(ErrorKind::LimitExceeded, "Файл " + what + " не читается: текст ячейки длиннее " + std::to_string(limits::kMaxCellText >> 20) +
                      " МиБ");
}

CellGrid empty_grid(const CellArea& area) {
  CellGrid grid;
  grid.rows = area.rows();
  grid.cols = area.cols();
  grid.cells.resize(size_t(grid.rows) * grid.cols);
  return grid;
}

}  // namespace vers::engine::xml
