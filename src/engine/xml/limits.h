// Bounds that keep a hostile workbook from growing memory without end.
#pragma once

#include <string>

#include "engine/limits.h"
#include "engine/workbook.h"

namespace vers::engine::xml {

// Throws EngineError naming what when a cell's text grows past
// limits::kMaxCellText: a stream of tiny elements that each add text must
// not grow memory without end.
void check_cell_text(size_t size, const std::string& what);

// Throws EngineError naming the file and sheet when the area is larger than
// limits::kMaxAreaCells or its bounds are reversed.
void check_area(const CellArea& area, const std::string& file, const std::string& sheet);

// A grid of Nulls of the area's size (after check_area).
CellGrid empty_grid(const CellArea& area);

}  // namespace vers::engine::xml
