/*
 * Streams a worksheet's XML through SheetHandler, which follows sheetData, row and c elements by
 * depth. For each cell it collects the text of v, f and the inline is. When the cell closes, it
 * turns that text into a Value, or a FormulaValue with its formula, and hands it to the CellSink.
 * Row and column come from the r attributes, or follow on from the previous row or cell when r is
 * absent. Cells past kMaxRows or kMaxColumns are dropped. Bad references or a bad shared string
 * index throw EngineError Damaged, and the sink's done() can end the reading early.
 */
#include "engine/xlsx/sheet_cells.h"

#include <charconv>
#include <cstring>

#include "engine/error.h"
#include "engine/formula/error_code.h"
#include "engine/formula/formula_text.h"
#include "engine/xlsx/shared_strings.h"
#include "engine/xlsx/x_escapes.h"
#include "engine/sheet/a1_reference.h"
#include "engine/limits.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::xlsx {
namespace {

// Spaces and a leading '+' are removed because from_chars accepts neither, and the whole remaining
// text must parse. " +1.5 " gives 1.5, while "" and "1.5x" give false.
bool read_double(std::string_view text, double& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

class SheetHandler : public xml::Handler {
 public:
  SheetHandler(const SheetContext& context, CellSink& sink, std::string what)
      : context_(context), sink_(sink), what_(std::move(what)) {}

  // Inside a cell, only direct children v, f and is are taken, plus t elements anywhere under is
  // that are not under an rPh. Outside a cell, only sheetData, a row directly in it and a c
  // directly in that row are followed.
  void start_element(const xml::Name& name, const xml::Attributes& a) override {
    ++depth_;
    if (cell_depth_) {
      if (name.local == "v" && depth_ == cell_depth_ + 1) {
        in_v_ = true;
        has_v_ = true;
      } else if (name.local == "f" && depth_ == cell_depth_ + 1) {
        start_formula(a);
      } else if (name.local == "is" && depth_ == cell_depth_ + 1) {
        is_depth_ = depth_;
        has_is_ = true;
      } else if (is_depth_ && name.local == "rPh" && !phonetic_depth_) {
        phonetic_depth_ = depth_;
      } else if (is_depth_ && !phonetic_depth_ && name.local == "t") {
        in_t_ = true;
      }
      return;
    }
    if (name.local == "sheetData") {
      data_depth_ = depth_;
    } else if (data_depth_ && depth_ == data_depth_ + 1 && name.local == "row") {
      start_row(a.find("", "r"));
    } else if (row_depth_ && depth_ == row_depth_ + 1 && name.local == "c") {
      start_cell(a);
    }
  }

  // The cell, rPh and is are closed by matching depth; v, f and t are closed by local name.
  void end_element(const xml::Name& name) override {
    if (cell_depth_) {
      if (depth_ == cell_depth_) end_cell();
      else if (depth_ == phonetic_depth_) phonetic_depth_ = 0;
      else if (depth_ == is_depth_) is_depth_ = 0;
      else if (name.local == "v") in_v_ = false;
      else if (name.local == "f") in_f_ = false;
      else if (name.local == "t") in_t_ = false;
    } else if (depth_ == row_depth_) {
      row_depth_ = 0;
    } else if (depth_ == data_depth_) {
      data_depth_ = 0;
    }
    --depth_;
  }

  // Formula text is gathered only when the sink wants formulas; v and inline text are always
  // gathered. Each text is checked against the cell text limit as it grows.
  void text(std::string_view chars) override {
    if (in_v_) {
      v_ += chars;
      limits::check_cell_text(v_.size(), what_);
    } else if (in_f_) {
      if (sink_.wants_formulas()) {
        f_ += chars;
        limits::check_cell_text(f_.size(), what_);
      }
    } else if (in_t_ && !phonetic_depth_) {
      is_ += chars;
      limits::check_cell_text(is_.size(), what_);
    }
  }

  bool done() const override { return sink_.done(); }

 private:
  // r is 1-based: r="5" sets row_ to 4 and next_row_ to 5. Without r, the row follows the previous
  // one, starting at 0. A zero, a non-number or a value above kMaxRows throws. A row reached by
  // counting that lands at kMaxRows or beyond is not reported to the sink.
  void start_row(const char* r) {
    row_depth_ = depth_;
    uint64_t row = next_row_;
    if (r) {
      uint64_t n = 0;
      const auto result = std::from_chars(r, r + std::strlen(r), n);
      if (result.ec != std::errc() || n == 0 || n > kMaxRows) fail_row(r);
      row = n - 1;
    }
    row_ = row;
    next_row_ = row + 1;
    next_col_ = 0;
    if (row_ < kMaxRows) sink_.row(uint32_t(row_));
  }

  // A cell's r, such as "C5", sets both its row and its column, overriding the row's number.
  // Without r, the column is one past the previous cell in the row, starting at 0. The type
  // defaults to "n", and all per-cell state is reset here.
  void start_cell(const xml::Attributes& a) {
    cell_depth_ = depth_;
    const char* r = a.find("", "r");
    cell_row_ = row_;
    cell_col_ = next_col_;
    if (r) {
      uint32_t row = 0, col = 0;
      if (!sheet::parse_a1_cell(r, row, col)) fail_cell(r);
      cell_row_ = row;
      cell_col_ = col;
    }
    next_col_ = cell_col_ + 1;
    const char* t = a.find("", "t");
    type_ = t ? t : "n";
    v_.clear();
    is_.clear();
    has_v_ = has_is_ = in_v_ = in_t_ = has_f_ = in_f_ = false;
  }

  // has_f_ is set even when the sink ignores formulas, so end_cell can still tell a formula with
  // no saved result from an empty cell.
  void start_formula(const xml::Attributes& a) {
    in_f_ = has_f_ = true;
    if (!sink_.wants_formulas()) return;
    f_.clear();
    auto attribute = [&](const char* local, std::string& out) {
      const char* v = a.find("", local);
      out = v ? v : "";
    };
    attribute("t", f_type_);
    attribute("si", f_shared_);
    attribute("ref", f_ref_);
  }

  // no_result means a formula cell with no value and no error. In formula mode, a cell with no
  // value, error or formula is skipped, and a no_result cell gets an Empty saved value. Otherwise
  // a no_result cell becomes formula_without_result(). Null values, including every error cell,
  // are not sent.
  void end_cell() {
    cell_depth_ = is_depth_ = phonetic_depth_ = 0;
    in_v_ = in_t_ = in_f_ = false;
    if (cell_row_ >= kMaxRows || cell_col_ >= kMaxColumns) return;
    const bool error = type_ == "e";
    formula::FormulaValue error_value;
    if (error)
      error_value = formula::FormulaValue::error(formula::error_from_text(v_).value_or(formula::ErrorCode::Value));
    Value value = cell_value();
    // A formula cell whose file saved no result (openpyxl writes an empty <v>).
    const bool no_result = has_f_ && value.is_null() && !error;
    if (sink_.wants_formulas()) {
      if (value.is_null() && !error && !has_f_) return;
      formula::FormulaValue saved;  // Empty: no result saved
      if (error) saved = std::move(error_value);
      else if (!no_result) saved = formula::FormulaValue::of(value);
      const CellFormula f{f_, f_type_, f_shared_, f_ref_};
      sink_.formula_cell(uint32_t(cell_row_), uint32_t(cell_col_), std::move(saved), has_f_ ? &f : nullptr);
      return;
    }
    if (no_result) value = formula_without_result();
    if (!value.is_null()) sink_.cell(uint32_t(cell_row_), uint32_t(cell_col_), std::move(value));
  }

  // The value is chosen by t. "n" is a number, or empty if it does not parse. "s" is an index into
  // the shared strings and throws if the table is missing or the index is out of range or
  // malformed. "str" and "inlineStr" are text with _x escapes decoded; inlineStr prefers is over
  // v. "b" accepts "1", "true", "0" and "false". "d" is an ISO date turned into a serial number in
  // the context's epoch. Any other type is empty.
  Value cell_value() {
    double number = 0;
    if (type_ == "n") return has_v_ && read_double(v_, number) ? Value::number(number) : Value();
    if (type_ == "s") {
      if (!has_v_ || v_.empty()) return Value();
      uint64_t index = 0;
      const auto result = std::from_chars(v_.data(), v_.data() + v_.size(), index);
      if (result.ec != std::errc() || result.ptr != v_.data() + v_.size() || !context_.strings ||
          index >= context_.strings->size())
        fail_string_index();
      return Value::text(std::string(context_.strings->at(size_t(index))));
    }
    if (type_ == "str") {
      if (!has_v_) return Value();
      decode_x_escapes(v_);
      return Value::text(std::move(v_));
    }
    if (type_ == "inlineStr") {
      if (has_is_) {
        decode_x_escapes(is_);
        return Value::text(std::move(is_));
      }
      if (!has_v_) return Value();
      decode_x_escapes(v_);
      return Value::text(std::move(v_));
    }
    if (type_ == "b") {
      if (v_ == "1" || v_ == "true") return Value::boolean(true);
      if (v_ == "0" || v_ == "false") return Value::boolean(false);
      return Value();
    }
    if (type_ == "d") return sheet::iso_date_to_serial(v_, context_.epoch, number) ? Value::number(number) : Value();
    return Value();  // "e": an error value reads as an empty cell
  }

  std::string where() const { return "Книга " + what_ + ", лист «" + context_.sheet + "»"; }
  [[noreturn]] void fail_row(const char* r) const {
    throw EngineError(ErrorKind::Damaged, where() + ": неверный номер строки «" + std::string(r) + "»");
  }
  [[noreturn]] void fail_cell(const char* r) const {
    throw EngineError(ErrorKind::Damaged, where() + ": неверная ссылка на ячейку «" + std::string(r) + "»");
  }
  [[noreturn]] void fail_string_index() const {
    const std::string cell = formula::a1_address(uint32_t(cell_row_), uint32_t(cell_col_));
    throw EngineError(ErrorKind::Damaged,
                      where() + ", ячейка " + cell + ": нет строки с номером «" + v_ + "» в таблице строк");
  }

  const SheetContext& context_;
  CellSink& sink_;
  std::string what_;

  // Depth markers hold the depth the element opened at, and zero means "not inside"; they are
  // compared with depth_ in the start and end callbacks.
  int depth_ = 0, data_depth_ = 0, row_depth_ = 0, cell_depth_ = 0, is_depth_ = 0, phonetic_depth_ = 0;
  // row_ is the current row, while next_row_ and next_col_ are the positions given to a row or
  // cell without r.
  uint64_t row_ = 0, next_row_ = 0, next_col_ = 0;
  uint64_t cell_row_ = 0, cell_col_ = 0;
  std::string type_, v_, is_;
  bool has_v_ = false, has_is_ = false, in_v_ = false, in_t_ = false;
  bool has_f_ = false, in_f_ = false;
  std::string f_, f_type_, f_shared_, f_ref_;  // the <f> element, for a sink that wants formulas
};

}  // namespace

void read_sheet_cells(zip::MemberStream& member, const SheetContext& context, CellSink& sink) {
  SheetHandler handler(context, sink, member.what());
  xml::parse(member, handler);
}

void read_sheet_cells(std::string_view document, const std::string& what, const SheetContext& context,
                      CellSink& sink) {
  SheetHandler handler(context, sink, what);
  xml::parse(document, what, handler);
}

}  // namespace vers::engine::xlsx
