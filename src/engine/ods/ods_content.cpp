/*
 * Turns the parser's events for an OpenDocument spreadsheet's content into calls on a ContentSink:
 * sheets as they begin, workbook-wide and per-sheet names, the null date, and, for each sheet the
 * sink wants, rows and blocks of equal cells or formula cells. The handler records the depth at
 * which each element of interest began (zero when not inside one), and an end tag at that depth
 * closes it, so no stack is kept. Repeat counts move the row and column cursors, and blocks are
 * clipped to kMaxRows and kMaxColumns. content_handler can start numbering at a later sheet with a
 * given epoch, so one sheet's bytes can be parsed alone.
 */
#include "engine/ods/ods_content.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/error.h"
#include "engine/formula/error_code.h"
#include "engine/limits.h"
#include "engine/sheet/a1_reference.h"
#include "engine/workbook.h"
#include "engine/sheet/serial_date.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::ods {
namespace {

// Elements and attributes are matched by these namespace URIs, so any prefix a document binds to
// them works.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// A repeat count as written, at least 1, at most the largest sheet.
uint32_t repeat_count(const char* text, uint32_t limit) {
  if (!text) return 1;
  uint64_t n = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, n);
  // A count too large for uint64_t still means many, so it becomes limit; text, a sign or zero
  // gives 1. Trailing characters are ignored: "3x" gives 3.
  if (result.ec == std::errc::result_out_of_range) return limit;
  if (result.ec != std::errc() || n == 0) return 1;
  return uint32_t(std::min<uint64_t>(n, limit));
}

bool read_double(const std::string& text, double& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars rejects a leading '+', so it is skipped; the whole text must be consumed, so "1.5x"
  // fails.
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, out);
  return result.ec == std::errc() && result.ptr == end;
}

// An absent attribute and an empty one both give "".
std::string attribute(const xml::Attributes& a, std::string_view ns, std::string_view local) {
  const char* v = a.find(ns, local);
  return v ? std::string(v) : std::string();
}

class ContentHandler : public xml::Handler {
 public:
  ContentHandler(ContentSink& sink, std::string what, const ContentStart& start)
      : sink_(sink), what_(std::move(what)), epoch_(start.epoch), sheet_count_(start.first_sheet) {}

  // depth_ rises before any check, so each recorded depth is the depth of the element being
  // opened.
  void start_element(const xml::Name& name, const xml::Attributes& a) override {
    ++depth_;
    // Inside a cell only paragraph structure matters; a table or row nested in a cell never starts
    // a sheet or row.
    if (cell_depth_) {
      start_in_cell(name, a);
      return;
    }
    if (name.ns == kTable) {
      // Only a table inside office:spreadsheet and not inside another sheet counts. sheet_count_
      // starts at start.first_sheet, so with first_sheet 3 the first sheet seen is reported as
      // sheet 3.
      if (name.local == "table" && !table_depth_ && spreadsheet_depth_) {
        table_depth_ = depth_;
        ++sheet_count_;
        row_ = 0;
        const char* sheet_name = a.find(kTable, "name");
        sink_.sheet(sheet_index(), sheet_name ? sheet_name : "");
        // Asked once per sheet; an unwanted sheet is still walked so its rows and columns stay
        // counted, but no values are read.
        wanted_ = sink_.wants_cells(sheet_index());
      } else if (name.local == "table-row" && table_depth_) {
        // The repeat is applied when the row ends, so cells inside use this row's first number.
        rows_repeated_ = repeat_count(a.find(kTable, "number-rows-repeated"), kMaxRows);
        col_ = 0;
        if (wanted_) sink_.row(sheet_index(), row_);
      } else if ((name.local == "table-cell" || name.local == "covered-table-cell") && table_depth_) {
        start_cell(a);
      } else if (name.local == "named-expressions" && !table_depth_ && spreadsheet_depth_) {
        names_depth_ = depth_;
        sheet_names_ = false;
      } else if (name.local == "named-expressions" && table_depth_ && depth_ == table_depth_ + 1 && wanted_ &&
                 sink_.wants_formulas()) {
        names_depth_ = depth_;  // the sheet's own names
        sheet_names_ = true;
      } else if (names_depth_ && depth_ == names_depth_ + 1 &&
                 (name.local == "named-range" || name.local == "named-expression")) {
        // A named-range carries an address and a named-expression an expression; the other string
        // stays empty.
        const bool range = name.local == "named-range";
        const std::string address = range ? attribute(a, kTable, "cell-range-address") : std::string();
        const std::string expression = range ? std::string() : attribute(a, kTable, "expression");
        if (sheet_names_) sink_.sheet_name(sheet_index(), attribute(a, kTable, "name"), address, expression);
        else sink_.named_range(attribute(a, kTable, "name"), address, expression);
      } else if (name.local == "null-date" && !table_depth_) {
        // Only the first ten characters, the date part, are parsed; the epoch then applies to the
        // date cells that follow.
        const char* date = a.find(kTable, "date-value");
        if (date && sheet::parse_epoch(std::string_view(date).substr(0, 10), epoch_)) sink_.null_date(epoch_);
      }
    } else if (name.is(kOffice, "spreadsheet") && !spreadsheet_depth_) {
      spreadsheet_depth_ = depth_;
    }
  }

  void end_element(const xml::Name& name) override {
    // Inside a cell, the cell's own end closes it; anything deeper can only end a paragraph or
    // annotation.
    if (cell_depth_) {
      if (depth_ == cell_depth_) end_cell();
      else end_in_cell(name);
    } else if (depth_ == table_depth_) {
      table_depth_ = 0;
    } else if (depth_ == names_depth_) {
      names_depth_ = 0;
    } else if (depth_ == spreadsheet_depth_) {
      spreadsheet_depth_ = 0;
    } else if (table_depth_ && name.is(kTable, "table-row")) {
      // A row written once with number-rows-repeated="4" moves the cursor four rows.
      row_ += rows_repeated_;
    }
    --depth_;
  }

  void text(std::string_view chars) override {
    // Only text inside a paragraph, outside an annotation, of a cell whose paragraphs are its
    // value is kept.
    if (!paragraph_depth_ || annotation_depth_ || !collect_text_) return;
    // Blanks are kept as written: LibreOffice writes runs of spaces
    // literally inside a paragraph and reads them back so.
    text_ += chars;
    check_text_size();
  }

  // Lets the parser stop once the sink has all it needs.
  bool done() const override { return sink_.done(); }

 private:
  // sheet_count_ has already been raised for the current sheet, hence the minus one.
  size_t sheet_index() const { return sheet_count_ - 1; }

  void start_cell(const xml::Attributes& a) {
    cell_depth_ = depth_;
    // Read even for an unwanted sheet, so end_cell still advances the column.
    cols_repeated_ = repeat_count(a.find(kTable, "number-columns-repeated"), kMaxColumns);
    if (!wanted_) {
      collect_text_ = false;
      return;
    }
    value_type_ = attribute(a, kOffice, "value-type");
    const char* calc_type = a.find(kCalcExt, "value-type");
    // A calcext error type marks an error result, whatever the office value type says.
    is_error_ = calc_type && std::strcmp(calc_type, "error") == 0;
    const char* formula = a.find(kTable, "formula");
    has_formula_ = formula != nullptr;
    if (sink_.wants_formulas()) {
      formula_ = formula ? formula : "";
      matrix_rows_ = repeat_count(a.find(kTable, "number-matrix-rows-spanned"), kMaxRows);
      matrix_cols_ = repeat_count(a.find(kTable, "number-matrix-columns-spanned"), kMaxColumns);
      // A span is kept only when both attributes are present; otherwise repeat_count would give 1
      // and make the cell look like a one-cell matrix.
      if (!a.find(kTable, "number-matrix-rows-spanned") || !a.find(kTable, "number-matrix-columns-spanned"))
        matrix_rows_ = matrix_cols_ = 0;
    }
    const char* string_value = a.find(kOffice, "string-value");
    has_string_value_ = string_value != nullptr;
    text_.clear();
    paragraphs_ = 0;
    if (value_type_ == "float" || value_type_ == "percentage" || value_type_ == "currency") {
      value_ = attribute(a, kOffice, "value");
    } else if (value_type_ == "date") {
      value_ = attribute(a, kOffice, "date-value");
    } else if (value_type_ == "time") {
      value_ = attribute(a, kOffice, "time-value");
    } else if (value_type_ == "boolean") {
      value_ = attribute(a, kOffice, "boolean-value");
    } else if (has_string_value_) {
      text_ = string_value;
      check_text_size();
    }
    // The paragraphs are the value only of a text cell without its value
    // written out, or of a cell that has no value type at all (and, to the
    // formulas, the text of an error value).
    collect_text_ = !has_string_value_ && (value_type_.empty() || value_type_ == "string");
    // An error's text, such as "#DIV/0!", comes from its paragraph and is mapped to a code in
    // formula_cells.
    if (is_error_ && sink_.wants_formulas()) {
      text_.clear();  // LibreOffice writes an empty string value beside it
      collect_text_ = true;
    }
  }

  void start_in_cell(const xml::Name& name, const xml::Attributes& a) {
    if (name.is(kOffice, "annotation")) {
      // Only the outermost annotation is recorded; text inside it is left out of the value until
      // it ends.
      if (!annotation_depth_) annotation_depth_ = depth_;
      return;
    }
    if (name.ns != kText || annotation_depth_ || !collect_text_) return;
    if ((name.local == "p" || name.local == "h") && !paragraph_depth_) {
      // Paragraphs after the first are joined by a newline: "a" and "b" give "a\nb".
      if (paragraphs_++ > 0) append("\n");
      paragraph_depth_ = depth_;
    } else if (paragraph_depth_ && name.local == "s") {
      const uint32_t count = repeat_count(a.find(kText, "c"), uint32_t(limits::kMaxCellText));
      // The size is checked before the spaces are appended, so a huge c cannot grow the text past
      // the limit first.
      limits::check_cell_text(text_.size() + count, what_);
      text_.append(count, ' ');
    } else if (paragraph_depth_ && name.local == "tab") {
      append("\t");
    } else if (paragraph_depth_ && name.local == "line-break") {
      append("\n");
    }
  }

  void end_in_cell(const xml::Name&) {
    // Depths are compared rather than names, as elsewhere; the name is not needed.
    if (depth_ == annotation_depth_) annotation_depth_ = 0;
    else if (depth_ == paragraph_depth_) paragraph_depth_ = 0;
  }

  void end_cell() {
    cell_depth_ = 0;
    paragraph_depth_ = 0;
    annotation_depth_ = 0;
    // A cell past the last row or column is dropped, but col_ still advances below. A block is
    // clipped to the sheet: at kMaxColumns - 2 with five repeats, cols is 2.
    if (wanted_ && row_ < kMaxRows && col_ < kMaxColumns) {
      const uint32_t rows = uint32_t(std::min<uint64_t>(rows_repeated_, kMaxRows - row_));
      const uint32_t cols = uint32_t(std::min<uint64_t>(cols_repeated_, kMaxColumns - col_));
      // A formula cell without value attributes, and without the paragraph
      // that an empty text result has, carries no saved result.
      const bool no_result =
          has_formula_ && value_type_.empty() && !has_string_value_ && paragraphs_ == 0 && !is_error_;
      if (sink_.wants_formulas()) {
        formula_cells(rows, cols, no_result);
      } else {
        const Value value = no_result ? formula_without_result() : cell_value();
        // Null values are not reported, so runs of empty cells cost the sink nothing.
        if (!value.is_null()) sink_.cells(sheet_index(), uint32_t(row_), rows, uint32_t(col_), cols, value);
      }
    }
    // Added even for dropped cells; col_ is 64-bit, so sums of many 32-bit repeats cannot wrap
    // before the limit check.
    col_ += cols_repeated_;
  }

  void formula_cells(uint32_t rows, uint32_t cols, bool no_result) {
    FormulaCells cells;
    if (is_error_) {
      // LibreOffice writes its own codes ("Err:502", a wrong argument) beside Excel's texts
      cells.saved = formula::FormulaValue::error(formula::error_from_text(text_).value_or(formula::ErrorCode::Value));
    } else if (!no_result) {
      cells.saved = formula::FormulaValue::of(cell_value());
    }
    // A plain cell with nothing saved is skipped; a formula without a saved result is still
    // reported with an empty saved value.
    if (cells.saved.is_empty() && !has_formula_) return;
    cells.formula = formula_;
    cells.matrix_rows = matrix_rows_;
    cells.matrix_cols = matrix_cols_;
    sink_.formula_cells(sheet_index(), uint32_t(row_), rows, uint32_t(col_), cols, cells);
  }

  Value cell_value() const {
    // A text that does not parse as its type gives an empty Value rather than failing the read.
    if (is_error_) return Value();  // an error result reads as an empty cell
    double number = 0;
    if (value_type_ == "float" || value_type_ == "percentage" || value_type_ == "currency")
      return read_double(value_, number) ? Value::number(number) : Value();
    if (value_type_ == "date")
      return sheet::iso_date_to_serial(value_, epoch_, number) ? Value::number(number) : Value();
    if (value_type_ == "time") return sheet::iso_duration_to_days(value_, number) ? Value::number(number) : Value();
    if (value_type_ == "boolean") {
      if (value_ == "true" || value_ == "1") return Value::boolean(true);
      if (value_ == "false" || value_ == "0") return Value::boolean(false);
      return Value();
    }
    if (value_type_ == "string") return Value::text(text_);
    // No value type: a formula whose result is empty text, or bare text.
    if (value_type_.empty() && (has_formula_ || !text_.empty())) return Value::text(text_);
    return Value();
  }

  void append(std::string_view s) {
    text_ += s;
    check_text_size();
  }
  // Every path that grows text_ is checked against the cell text limit.
  void check_text_size() const { limits::check_cell_text(text_.size(), what_); }

  ContentSink& sink_;
  std::string what_;
  sheet::Epoch epoch_;

  int depth_ = 0;
  int spreadsheet_depth_ = 0;
  int table_depth_ = 0;
  int names_depth_ = 0;
  int cell_depth_ = 0;
  int paragraph_depth_ = 0;
  int annotation_depth_ = 0;

  // Starts at start.first_sheet; see sheet_index.
  size_t sheet_count_ = 0;
  bool wanted_ = false;
  // Sums of repeat counts may pass the 32-bit range, so they are compared with kMaxRows and
  // kMaxColumns before being narrowed.
  uint64_t row_ = 0;
  uint64_t col_ = 0;
  uint32_t rows_repeated_ = 1;
  uint32_t cols_repeated_ = 1;

  // The cell being read.
  std::string value_type_;
  std::string value_;
  std::string text_;
  bool is_error_ = false;
  bool has_formula_ = false;
  bool sheet_names_ = false;  // the names being read are a sheet's own
  // For a sink that wants formulas.
  std::string formula_;
  uint32_t matrix_rows_ = 0, matrix_cols_ = 0;
  bool has_string_value_ = false;
  bool collect_text_ = false;
  size_t paragraphs_ = 0;
};

}  // namespace

// The start gives the number of the first sheet and the epoch for a sheet parsed apart from the
// rest of the document.
std::unique_ptr<xml::Handler> content_handler(ContentSink& sink, std::string what, const ContentStart& start) {
  return std::make_unique<ContentHandler>(sink, std::move(what), start);
}

void read_content(zip::MemberStream& content, ContentSink& sink) {
  // A default start: the whole document, sheet numbering and epoch as ContentStart's defaults give
  // them.
  ContentHandler handler(sink, content.what(), {});
  xml::parse(content, handler);
}

void read_content(std::string_view document, const std::string& what, ContentSink& sink) {
  ContentHandler handler(sink, what, {});
  xml::parse(document, what, handler);
}

}  // namespace vers::engine::ods
