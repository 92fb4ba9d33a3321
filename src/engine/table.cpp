/*
 * Loads a workbook table, either a defined name's area or a whole sheet written "Sheet$" (brackets
 * optional), into column names and records. find_source resolves the name, checking defined names
 * first, into a Source. load_table reads its cells either clipped to the data through the
 * Calculation or as the full area, read and then settled, checks the size and the shape of the
 * grid, takes the first row as headers and keeps the rest as records. TableRows stores records
 * flat and row after row, with an offset that skips leading rows.
 */
#include "engine/table.h"

#include <algorithm>

#include "engine/calculation.h"
#include "engine/case_fold.h"
#include "engine/error.h"
#include "engine/limits.h"
#include "engine/workbook.h"

namespace vers::engine {
namespace {

std::string quoted(std::string_view name) { return "«" + std::string(name) + "»"; }

struct Source {
  std::string name;
  size_t sheet = 0;
  std::optional<CellArea> area;  // nothing: no cells at all
  // The area is a defined name's, still to be clipped to the used area on
  // the right and at the bottom: cells past the sheet's last cell hold
  // nothing, so a name over a whole sheet costs only what its data costs.
  // The rows and columns clipped away are not part of the table (a column
  // past the data would only ever hold Nulls).
  bool clip = false;
};

const DefinedName* find_defined_name(Workbook& workbook, std::string_view name) {
  for (const DefinedName& defined : workbook.defined_names()) {
    // The first name matching without regard to case is taken.
    if (equal_ignoring_case(defined.name, name)) return &defined;
  }
  return nullptr;
}

// A whole sheet, written "Sheet$" (the brackets of "[Sheet$]" removed).
std::optional<Source> find_sheet(Workbook& workbook, std::string_view name) {
  // "$" alone is rejected, as is any name without the trailing dollar.
  if (name.size() < 2 || name.back() != '$') return std::nullopt;
  std::string_view sheet_name = name.substr(0, name.size() - 1);
  const std::vector<std::string>& sheets = workbook.sheet_names();
  for (size_t i = 0; i < sheets.size(); ++i) {
    // The table takes the sheet's own spelling, so "sheet1$" loads as "Sheet1$".
    if (equal_ignoring_case(sheets[i], sheet_name)) return Source{sheets[i] + "$", i, workbook.used_area(i)};
  }
  return std::nullopt;
}

Source find_source(Workbook& workbook, std::string_view name) {
  // Names are searched before sheets, so a name wins over a sheet matching the same text.
  if (const DefinedName* defined = find_defined_name(workbook, name)) {
    if (defined->kind != DefinedName::Kind::Area) {
      throw EngineError(ErrorKind::MissingTable, "Имя " + quoted(defined->name) +
                        " не может служить таблицей: оно ссылается не на одну область листа этой книги");
    }
    if (defined->sheet >= workbook.sheet_names().size()) {
      throw EngineError(ErrorKind::MissingTable, "Имя " + quoted(defined->name) + " ссылается на несуществующий лист");
    }
    // Only a defined name's area is clipped; a sheet's area is already its used area.
    return Source{defined->name, defined->sheet, defined->area, true};
  }
  if (std::optional<Source> sheet = find_sheet(workbook, name)) return *sheet;
  throw EngineError(ErrorKind::MissingTable, "В книге нет таблицы " + quoted(name) + ": нет ни такого имени, ни такого листа");
}

std::string column_name(const Value& header, uint32_t position) {
  std::string text = to_text(header);
  // Empty headers are named by their 1-based position: an empty third header becomes "F3".
  if (text.empty()) text.append("F").append(std::to_string(position));
  return text;
}

}  // namespace

// The width is the first row's; later rows are appended whole after it.
TableRows::TableRows(const std::vector<std::vector<Value>>& rows) : width_(rows.empty() ? 0 : rows[0].size()) {
  block_.reserve(rows.size() * width_);
  for (const std::vector<Value>& row : rows) block_.insert(block_.end(), row.begin(), row.end());
  // Rows of width zero keep no values.
  if (width_ == 0) block_.clear();
}

TableRows::TableRows(std::vector<Value> block, size_t width, size_t skipped_rows)
    : block_(std::move(block)), width_(width), first_(std::min(block_.size(), skipped_rows * width)) {}

bool operator==(const TableRows& a, const TableRows& b) {
  if (a.size() != b.size()) return false;
  // Two tables with no records are equal whatever their widths.
  if (a.size() == 0) return true;
  return a.width_ == b.width_ && std::equal(a.block_.begin() + ptrdiff_t(a.first_), a.block_.end(),
                                            b.block_.begin() + ptrdiff_t(b.first_), b.block_.end());
}

Table load_table(Workbook& workbook, std::string_view name) {
  // Each call without a Calculation makes its own.
  Calculation calculation(workbook);
  return load_table(workbook, name, calculation);
}

Table load_table(Workbook& workbook, std::string_view name, Calculation& calculation) {
  // "[Sheet1$]" becomes "Sheet1$".
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  Source source = find_source(workbook, name);

  Table table;
  table.name = source.name;
  // A source with no area gives a table with a name but neither columns nor records.
  if (!source.area) return table;

  auto check_size = [&](const CellArea& area) {
    // The product is taken in 64 bits so that a large area cannot overflow it.
    const uint64_t cells = uint64_t(area.rows()) * area.cols();
    if (cells > limits::kMaxAreaCells) {
      throw EngineError(ErrorKind::LimitExceeded, "Таблица " + quoted(table.name) + " слишком велика: " + std::to_string(cells) +
                        " ячеек, допускается не более " + std::to_string(limits::kMaxAreaCells));
    }
  };
  CellArea area = *source.area;
  CellGrid grid;
  if (source.clip) {
    // The limit is passed along to the clipped read; when it gives nothing, the table stays empty.
    std::optional<ClippedArea> clipped = calculation.read_clipped_area(source.sheet, area, limits::kMaxAreaCells);
    if (!clipped) return table;
    area = clipped->area;
    check_size(area);
    grid = std::move(clipped->grid);
  } else {
    check_size(area);
    grid = workbook.read_area(source.sheet, area);
    // The full area is read first and then settled by the calculation.
    calculation.settle(source.sheet, area, grid);
  }
  const uint64_t cells = uint64_t(area.rows()) * area.cols();
  // Any grid that does not match the area exactly is rejected as incompletely read.
  if (grid.rows != area.rows() || grid.cols != area.cols() || grid.cells.size() != cells) {
    throw EngineError(ErrorKind::LimitExceeded, "Таблица " + quoted(table.name) + " прочитана не полностью");
  }
  table.columns.reserve(grid.cols);
  for (uint32_t c = 0; c < grid.cols; ++c) table.columns.push_back(column_name(grid.at(0, c), c + 1));
  // With a skip of one row, the first record is the grid's second row.
  table.rows = TableRows(std::move(grid.cells), grid.cols, 1);  // the header row is not a record
  return table;
}

}  // namespace vers::engine
