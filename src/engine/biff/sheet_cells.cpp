#include "engine/biff/sheet_cells.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/biff/messages.h"
#include "engine/biff/record_cursor.h"
#include "engine/biff/record_reader.h"
#include "engine/biff/record_types.h"
#include "engine/biff/rk_number.h"
#include "engine/cfb/little_endian.h"
#include "engine/formula/error_code.h"

namespace vers::engine::biff {
namespace {

class UsedArea {
 public:
  void add(uint32_t row, uint32_t first_col, uint32_t last_col) { grow(area_, CellArea{row, first_col, row, last_col}); }
  const std::optional<CellArea>& area() const { return area_; }

 private:
  std::optional<CellArea> area_;
};

// The shortest data each cell record must have.
size_t minimum_size(uint16_t type, BiffVersion version) {
  switch (type) {
    case record::kNumber: return 14;
    case record::kRk: return 10;
    case record::kMulRk: return 12;  // row, first column, one RK, last column
    case record::kLabelSst: return 10;
    case record::kLabel:
    case record::kRString: return version == BiffVersion::Biff8 ? 9 : 8;
    case record::kBoolErr: return 8;
    case record::kFormula: return 20;
    default: return 0;
  }
}

bool inside(const CellArea& area, uint32_t row, uint32_t col) {
  return row >= area.first_row && row <= area.last_row && col >= area.first_col && col <= area.last_col;
}

class CellReader {
 public:
  CellReader(const SheetSource& source, const CellArea* area, CellGrid* grid)
      : src_(source), area_(area), grid_(grid) {}

  // For one pass over a wanted area whose grid is laid out from the
  // DIMENSIONS record, within budget cells.
  CellReader(const SheetSource& source, const CellArea& wanted, uint64_t budget)
      : src_(source), area_(nullptr), grid_(nullptr), wanted_(&wanted), budget_(budget) {}

  // For every cell of the sheet with its formula, into contents.
  CellReader(const SheetSource& source, SheetContents& contents)
      : src_(source), area_(nullptr), grid_(nullptr), contents_(&contents) {}

  // One pass: whether some cell of the wanted area found no place in the
  // grid laid out; the grid and its area, when one was laid out.
  bool overflowed() const { return overflowed_; }
  const std::optional<CellArea>& laid_out() const { return laid_out_; }
  CellGrid take_grid() { return std::move(own_grid_); }

  std::optional<CellArea> run(uint32_t offset) {
    if (offset >= src_.stream.size()) damaged("лист начинается за концом потока книги");
    RecordReader reader(src_.stream, offset, *src_.book, src_.sheet);
    Record r;
    if (!reader.next(r) || r.type != record::kBof) damaged("нет записи BOF в начале листа");
    int depth = 0;  // inside a nested substream (an embedded chart)
    while (reader.next(r)) {
      if (r.type == record::kBof) {
        ++depth;
        continue;
      }
      if (r.type == record::kEof) {
        if (depth == 0) break;
        --depth;
        continue;
      }
      if (depth == 0) cell_record(r, reader);
    }
    if (contents_) finish_contents();
    return used_.area();
  }

 private:
  [[noreturn]] void damaged(const std::string& what) const {
    throw_damaged(*src_.book, "лист «" + *src_.sheet + "»: " + what);
  }

  // The cell's place in the grid, or nothing when it is outside the area.
  Value* slot(uint32_t row, uint32_t col) {
    if (grid_ && inside(*area_, row, col))
      return &grid_->cells[size_t(row - area_->first_row) * grid_->cols + (col - area_->first_col)];
    if (wanted_ && inside(*wanted_, row, col)) overflowed_ = true;
    return nullptr;
  }

  // In one pass, the grid for the wanted area as far as the stated extent
  // reaches. A record too short to read is passed over as any record the
  // reader does not need; so is a second one.
  void lay_out(const Record& r) {
    if (!wanted_ || stated_) return;
    stated_ = true;
    const uint8_t* d = r.data.data();
    uint32_t rows_end = 0, cols_end = 0;  // one past the last row and column
    if (src_.version == BiffVersion::Biff8 && r.data.size() >= 12) {
      rows_end = read_u32(d + 4);
      cols_end = read_u16(d + 10);
    } else if (src_.version != BiffVersion::Biff8 && r.data.size() >= 8) {
      rows_end = read_u16(d + 2);
      cols_end = read_u16(d + 6);
    }
    if (rows_end == 0 || cols_end == 0) return;
    const std::optional<CellArea> area = clip_to_used(*wanted_, CellArea{0, 0, rows_end - 1, cols_end - 1});
    if (!area || uint64_t(area->rows()) * area->cols() > budget_) return;
    laid_out_ = *area;
    own_grid_ = empty_grid(*area);
    area_ = &*laid_out_;
    grid_ = &own_grid_;
  }

  void cell_record(const Record& r, RecordReader& reader) {
    const size_t minimum = minimum_size(r.type, src_.version);
    if (minimum == 0) {
      if (r.type == record::kString) string_result(r, reader);
      if (r.type == record::kDimensions) lay_out(r);
      if (contents_) group_record(r);
      return;  // BLANK, MULBLANK and every record that is not a cell
    }
    if (r.data.size() < minimum) damaged(describe_record(r.type, r.offset) + " слишком коротка");
    pending_string_ = nullptr;
    string_to_contents_ = false;
    const uint8_t* d = r.data.data();
    const uint32_t row = read_u16(d);
    const uint32_t col = read_u16(d + 2);
    if (r.type == record::kMulRk) {
      mul_rk(r, row, col);
      return;
    }
    used_.add(row, col, col);
    Value scratch;  // the cell's value when it goes to the contents
    Value* cell = contents_ ? &scratch : slot(row, col);
    if (!cell) return;
    switch (r.type) {
      case record::kNumber: *cell = Value::number(read_f64(d + 6)); break;
      case record::kRk: *cell = Value::number(decode_rk(read_u32(d + 6))); break;
      case record::kLabelSst: {
        const uint32_t index = read_u32(d + 6);
        if (!src_.strings->has(index))
          damaged(describe_record(r.type, r.offset) + ": строки " + std::to_string(index) + " нет в таблице строк");
        *cell = Value::text(src_.strings->at(index));
        break;
      }
      case record::kLabel:
      case record::kRString: *cell = Value::text(text_at(r, reader, 6)); break;
      case record::kBoolErr:
        if (d[7] == 0) *cell = Value::boolean(d[6] != 0);  // an error value stays Null
        break;
      case record::kFormula: formula_result(d, cell); break;
    }
    if (contents_) {
      pending_string_ = nullptr;  // the text goes to the contents' cell
      add_content(r, row, col, scratch);
    }
  }

  void mul_rk(const Record& r, uint32_t row, uint32_t first_col) {
    const size_t count = (r.data.size() - 6) / 6;
    used_.add(row, first_col, first_col + uint32_t(count) - 1);
    if (contents_) {
      for (size_t i = 0; i < count; ++i)
        contents_->add(row, first_col + uint32_t(i),
                       {formula::FormulaValue::number(decode_rk(read_u32(r.data.data() + 4 + 6 * i + 2))),
                        SheetContents::kNoFormula});
      return;
    }
    const CellArea* rows = wanted_ ? wanted_ : area_;  // where a cell may go, or be missed
    if ((!grid_ && !wanted_) || row < rows->first_row || row > rows->last_row) return;
    for (size_t i = 0; i < count; ++i)
      if (Value* cell = slot(row, first_col + uint32_t(i)))
        *cell = Value::number(decode_rk(read_u32(r.data.data() + 4 + 6 * i + 2)));
  }

  // The cached result: a number, or a tagged value (0xFFFF in the top
  // bytes) whose text, when it has one, follows in a STRING record.
  void formula_result(const uint8_t* d, Value* cell) {
    if (read_u16(d + 12) != 0xFFFF) {
      *cell = Value::number(read_f64(d + 6));
      return;
    }
    switch (d[6]) {
      case 0: pending_string_ = cell; break;
      case 1: *cell = Value::boolean(d[8] != 0); break;
      case 3: *cell = Value::text(""); break;
      default: break;  // an error value: Null
    }
  }

  void string_result(const Record& r, RecordReader& reader) {
    if (string_to_contents_) {
      contents_->last().saved = formula::FormulaValue::text(text_at(r, reader, 0));
      string_to_contents_ = false;
    }
    if (!pending_string_) return;
    *pending_string_ = Value::text(text_at(r, reader, 0));
    pending_string_ = nullptr;
  }

  // ------------------------------------------------ the contents of a sheet

  // An error value a BOOLERR or FORMULA record stores by its BIFF code.
  static formula::FormulaValue error_value(uint8_t code) {
    return formula::FormulaValue::error(formula::error_from_biff(code).value_or(formula::ErrorCode::Value));
  }

  void add_content(const Record& r, uint32_t row, uint32_t col, const Value& value) {
    const uint8_t* d = r.data.data();
    SheetContents::Cell cell{formula::FormulaValue::of(value), SheetContents::kNoFormula};
    if (r.type == record::kBoolErr && d[7] != 0) cell.saved = error_value(d[6]);
    if (r.type == record::kFormula) {
      const bool tagged = read_u16(d + 12) == 0xFFFF;
      if (tagged && d[6] == 2) cell.saved = error_value(d[8]);
      string_to_contents_ = tagged && d[6] == 0;  // the text follows in a STRING record
      cell.formula = own_formula(r, row, col);
    }
    contents_->add(row, col, std::move(cell));
  }

  // A FORMULA record's own tokens; a cell whose tokens only point to a
  // shared or array formula (tExp) or a data table (tTbl) gets that formula
  // once the sheet is read.
  uint32_t own_formula(const Record& r, uint32_t row, uint32_t col) {
    constexpr size_t kTokensAt = 22;
    WrittenFormula f;
    f.area = CellArea{row, col, row, col};
    if (r.data.size() >= kTokensAt) {
      const std::span<const uint8_t> rest = r.data.subspan(kTokensAt);
      f.tokens = uint32_t(std::min<size_t>(read_u16(r.data.data() + 20), rest.size()));
      if (f.tokens >= 5 && (rest[0] == 0x01 || rest[0] == 0x02)) {  // tExp, tTbl
        pointers_.push_back({row, col, read_u16(rest.data() + 1), read_u16(rest.data() + 3), rest[0] == 0x02});
        return SheetContents::kNoFormula;
      }
      f.text.assign(rest.begin(), rest.end());
    }
    return contents_->add_formula(std::move(f));
  }

  // SHRFMLA and ARRAY: a formula written once for an area, after the first
  // FORMULA record of the area.
  void group_record(const Record& r) {
    const bool shared = r.type == record::kSharedFormula || r.type == record::kSharedFormulaBiff5;
    if (!shared && r.type != record::kArray) return;
    const size_t tokens_at = shared ? 10 : 14;
    if (r.data.size() < tokens_at) damaged(describe_record(r.type, r.offset) + " слишком коротка");
    const uint8_t* d = r.data.data();
    WrittenFormula f;
    f.kind = shared ? WrittenFormula::Kind::Shared : WrittenFormula::Kind::Array;
    f.area = CellArea{read_u16(d), d[4], std::max(read_u16(d), read_u16(d + 2)), std::max(d[4], d[5])};
    const std::span<const uint8_t> rest = r.data.subspan(tokens_at);
    f.tokens = uint32_t(std::min<size_t>(read_u16(d + tokens_at - 2), rest.size()));
    f.text.assign(rest.begin(), rest.end());
    groups_.emplace(std::make_pair(f.area.first_row, f.area.first_col), contents_->add_formula(std::move(f)));
  }

  // Points each cell of a shared or array formula (or of a data table) to
  // its formula; a cell pointing to no such record keeps its tokens, which
  // then read as a formula that cannot be parsed.
  void finish_contents() {
    contents_->finish();
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> tables;
    for (const Pointer& p : pointers_) {
      SheetContents::Cell* cell = contents_->find(p.row, p.col);
      if (!cell) continue;
      const auto anchor = std::make_pair(p.anchor_row, p.anchor_col);
      if (p.table) {
        auto [it, added] = tables.emplace(anchor, 0);
        if (added) {
          WrittenFormula f;
          f.kind = WrittenFormula::Kind::DataTable;
          f.area = CellArea{p.anchor_row, p.anchor_col, p.anchor_row, p.anchor_col};
          it->second = contents_->add_formula(std::move(f));
        }
        cell->formula = it->second;
      } else if (const auto group = groups_.find(anchor); group != groups_.end()) {
        cell->formula = group->second;
      } else {
        WrittenFormula f;
        f.area = CellArea{p.row, p.col, p.row, p.col};
        f.text = {char(0x01), char(p.anchor_row & 0xFF), char(p.anchor_row >> 8), char(p.anchor_col & 0xFF),
                  char(p.anchor_col >> 8)};
        f.tokens = 5;
        cell->formula = contents_->add_formula(std::move(f));
      }
    }
  }

  // A text with a 16-bit length at offset within the record (LABEL, STRING).
  std::string text_at(const Record& r, RecordReader& reader, size_t offset) {
    std::string text;
    try {
      cursor_.start(r, reader);
      cursor_.skip(offset);
      if (src_.version == BiffVersion::Biff8)
        cursor_.read_unicode_string(true, text);
      else
        cursor_.read_codepage_chars(cursor_.u16(), src_.codepage, text);
    } catch (const RecordCursor::Truncated&) {
      damaged(describe_record(r.type, r.offset) + " обрезана");
    }
    return text;
  }

  const SheetSource& src_;
  const CellArea* area_;
  CellGrid* grid_;
  // One pass: the area asked for, and the grid laid out for it.
  const CellArea* wanted_ = nullptr;
  uint64_t budget_ = 0;
  bool stated_ = false;  // a DIMENSIONS record was seen
  bool overflowed_ = false;
  std::optional<CellArea> laid_out_;
  CellGrid own_grid_;
  UsedArea used_;
  Value* pending_string_ = nullptr;  // a formula cell waiting for its STRING
  RecordCursor cursor_;
  // The contents of the sheet, when they are read.
  struct Pointer {  // a cell whose tokens point to another formula
    uint32_t row, col, anchor_row, anchor_col;
    bool table;
  };
  SheetContents* contents_ = nullptr;
  bool string_to_contents_ = false;  // the last cell of the contents waits for its STRING
  std::vector<Pointer> pointers_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> groups_;  // shared and array formulas by their first cell
};

}  // namespace

void read_sheet_contents(const SheetSource& source, uint32_t offset, SheetContents& contents) {
  CellReader(source, contents).run(offset);
}

bool sheet_uncalced(const SheetSource& source, uint32_t offset) {
  if (offset >= source.stream.size()) return false;
  RecordReader reader(source.stream, offset, *source.book, source.sheet);
  Record r;
  if (!reader.next(r) || r.type != record::kBof) return false;
  // The record comes right after the BOF; the records before the first cell
  // are looked through in case a writer put it later.
  while (reader.next(r)) {
    if (r.type == record::kUncalced) return true;
    if (r.type == record::kDimensions || r.type == record::kEof || r.type == record::kBof ||
        minimum_size(r.type, source.version) > 0)
      return false;
  }
  return false;
}

std::optional<CellArea> read_sheet_cells(const SheetSource& source, uint32_t offset, const CellArea* area,
                                         CellGrid* grid) {
  return CellReader(source, area, grid).run(offset);
}

ClippedCells read_clipped_sheet_cells(const SheetSource& source, uint32_t offset, const CellArea& area,
                                      uint64_t budget, uint64_t max_cells) {
  ClippedCells out;
  CellReader reader(source, area, budget);
  out.used = reader.run(offset);
  out.clipped = clip_to_used(area, out.used);
  if (!out.clipped) {
    out.complete = true;
    return out;
  }
  const CellArea& clipped = *out.clipped;
  if (reader.overflowed() || uint64_t(clipped.rows()) * clipped.cols() > max_cells) return out;
  // Every cell of the area is in the grid laid out (or there is none):
  // fit it to the clipped area, which starts at the same row and column.
  // Cells the grid lacks are Null.
  const std::optional<CellArea>& laid_out = reader.laid_out();
  CellGrid grid = reader.take_grid();
  if (laid_out && laid_out->cols() == clipped.cols()) {
    grid.rows = clipped.rows();
    grid.cells.resize(size_t(clipped.rows()) * clipped.cols());
  } else {
    CellGrid fitted = empty_grid(clipped);
    if (laid_out) {
      const uint32_t rows = std::min(grid.rows, fitted.rows), cols = std::min(grid.cols, fitted.cols);
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
          fitted.cells[size_t(r) * fitted.cols + c] = std::move(grid.cells[size_t(r) * grid.cols + c]);
    }
    grid = std::move(fitted);
  }
  out.grid = std::move(grid);
  out.complete = true;
  return out;
}

}  // namespace vers::engine::biff
