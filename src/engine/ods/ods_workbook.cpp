#include "engine/ods/ods_workbook.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/error.h"
#include "engine/formula/text_parser.h"
#include "engine/limits.h"
#include "engine/name_range.h"
#include "engine/ods/content_index.h"
#include "engine/ods/ods_content.h"
#include "engine/ods/ods_range_address.h"
#include "engine/sheet/a1_reference.h"
#include "engine/sheet/cell_runs.h"
#include "engine/sheet_contents.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::ods {
namespace {

// What opening learns: every sheet, the names and the null date; and, when
// every cell is streamed past it, each sheet's used area.
class GlobalsSink : public ContentSink {
 public:
  void sheet(size_t, std::string_view name) override {
    names.emplace_back(name);
    limits::check_count(file, names.size(), limits::kMaxSheets, "листов");
    used.emplace_back();
  }
  bool wants_cells(size_t) const override { return true; }
  void cells(size_t sheet, uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const Value&) override {
    grow(used[sheet], CellArea{row, col, row + rows - 1, col + cols - 1});
  }
  void named_range(std::string_view name, std::string_view address, std::string_view expression) override {
    ranges.push_back({std::string(name), std::string(address), std::string(expression)});
    limits::check_count(file, ranges.size(), limits::kMaxDefinedNames, "имён");
  }
  void null_date(const sheet::Epoch& date) override { epoch = date; }

  std::string file;
  std::vector<std::string> names;
  std::vector<std::optional<CellArea>> used;
  struct Range {
    std::string name, address, expression;
  };
  std::vector<Range> ranges;
  sheet::Epoch epoch;
};

// The used area of one sheet, and its cells while they are few enough.
class UsedAreaSink : public ContentSink {
 public:
  explicit UsedAreaSink(size_t sheet) : sheet_(sheet) {}
  void sheet(size_t, std::string_view) override {}
  bool wants_cells(size_t sheet) const override { return sheet == sheet_; }
  void cells(size_t, uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const Value& value) override {
    runs.add(CellArea{row, col, row + rows - 1, col + cols - 1}, value);
  }
  void named_range(std::string_view, std::string_view, std::string_view) override {}

  sheet::CellRuns runs;

 private:
  size_t sheet_;
};

// Fills a grid with the cells of one area of one sheet, and ends the
// reading once the rows below the area begin.
class AreaSink : public ContentSink {
 public:
  AreaSink(size_t sheet, const CellArea& area) : sheet_(sheet), area_(area), grid(empty_grid(area)) {}

  void sheet(size_t index, std::string_view) override { past_ = index > sheet_; }
  bool wants_cells(size_t sheet) const override { return sheet == sheet_; }
  void row(size_t, uint64_t row) override { past_ = past_ || row > area_.last_row; }
  void cells(size_t, uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const Value& value) override {
    sheet::fill(grid, area_, CellArea{row, col, row + rows - 1, col + cols - 1}, value);
  }
  void named_range(std::string_view, std::string_view, std::string_view) override {}
  bool done() const override { return past_; }

 private:
  size_t sheet_;
  CellArea area_;
  bool past_ = false;

 public:
  CellGrid grid;
};

// Every cell of one sheet with its formula, and the sheet's own names, into
// its contents.
class ContentsSink : public ContentSink {
 public:
  ContentsSink(size_t sheet, SheetContents& contents) : sheet_(sheet), contents_(contents) {}
  void sheet(size_t, std::string_view) override {}
  bool wants_cells(size_t sheet) const override { return sheet == sheet_; }
  void cells(size_t, uint32_t, uint32_t, uint32_t, uint32_t, const Value&) override {}
  void named_range(std::string_view, std::string_view, std::string_view) override {}
  bool wants_formulas() const override { return true; }

  void formula_cells(size_t, uint32_t row, uint32_t rows, uint32_t col, uint32_t cols,
                     const FormulaCells& cells) override {
    uint32_t formula = SheetContents::kNoFormula;
    if (!cells.formula.empty()) {
      WrittenFormula written;
      written.text = cells.formula;
      written.area = CellArea{row, col, row, col};
      if (cells.matrix_rows > 0 && cells.matrix_cols > 0) {
        written.kind = WrittenFormula::Kind::Array;
        written.area.last_row = row + std::min(cells.matrix_rows - 1, kMaxRows - 1 - row);
        written.area.last_col = col + std::min(cells.matrix_cols - 1, kMaxColumns - 1 - col);
      }
      formula = contents_.add_formula(std::move(written));
    }
    contents_.add_run(row, rows, col, cols, {cells.saved, formula});
  }

  void sheet_name(size_t, std::string_view name, std::string_view address, std::string_view expression) override {
    contents_.names.push_back(written_name(name, address, expression, sheet_));
  }

  // A named range as the formula of its area, or a named expression's own.
  static WrittenName written_name(std::string_view name, std::string_view address, std::string_view expression,
                                  std::optional<size_t> sheet) {
    WrittenName written;
    written.name = name;
    written.sheet = sheet;
    if (address.empty()) {
      written.formula.text = expression;
    } else {
      written.formula.text = "of:=[";
      written.formula.text.append(address).append("]");
    }
    return written;
  }

 private:
  size_t sheet_;
  SheetContents& contents_;
};

// Whether the document's settings say that it computes its formulas itself
// (LibreOffice's AutoCalculate): with it off, the results saved may not be
// current.
class AutoCalculateSetting : public xml::Handler {
 public:
  void start_element(const xml::Name& name, const xml::Attributes& a) override {
    const char* item = a.find_local("name");
    in_item_ = name.local == "config-item" && item && std::string_view(item) == "AutoCalculate";
    value_.clear();
  }
  void end_element(const xml::Name&) override {
    if (in_item_ && value_ == "false") off = true;
    in_item_ = false;
  }
  void text(std::string_view chars) override {
    if (in_item_ && value_.size() < 16) value_ += chars;
  }
  bool done() const override { return off; }

  bool off = false;

 private:
  bool in_item_ = false;
  std::string value_;
};

// A document saved with a password lists how each member is encrypted in
// its manifest; the members themselves are stored as plain zip entries.
bool is_encrypted(const zip::Archive& archive) {
  constexpr const char* kManifest = "META-INF/manifest.xml";
  if (!archive.contains(kManifest)) return false;
  return archive.read_small(kManifest, limits::kMaxSmallMemberBytes).find("encryption-data") != std::string::npos;
}

constexpr const char* kContent = "content.xml";

class OdsWorkbook : public Workbook {
 public:
  explicit OdsWorkbook(std::unique_ptr<zip::Archive> archive) : archive_(std::move(archive)) {
    if (is_encrypted(*archive_)) throw EngineError(ErrorKind::PasswordProtected, "Книга «" + archive_->display_name() + "» защищена паролем");
    GlobalsSink globals;
    globals.file = archive_->display_name();
    index_ = ContentIndex::build(*archive_, kContent, globals);
    if (!index_) {
      // A document the index cannot cut up is read whole, every time.
      globals = GlobalsSink();
      globals.file = archive_->display_name();
      read_content(*archive_->open(kContent), globals);
      used_ = std::move(globals.used);
      used_known_.assign(used_.size(), true);
    } else {
      used_.resize(globals.names.size());
      used_known_.assign(used_.size(), false);
    }
    sheet_names_ = std::move(globals.names);
    epoch_ = globals.epoch;
    for (auto& range : globals.ranges) {
      names_.push_back(range.address.empty() ? classify_expression(range.name, range.expression, sheet_names_)
                                             : classify_range_address(range.name, range.address, sheet_names_));
      written_names_.push_back(ContentsSink::written_name(range.name, range.address, range.expression, std::nullopt));
    }
    // Then a name made with the range operator from other names
    // ("Начало:Конец"), which may come after it, looked up as they were read.
    const std::vector<DefinedName> read = names_;
    const NameLookup lookup(read);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i].kind == DefinedName::Kind::Other && globals.ranges[i].address.empty())
        names_[i] = classify_expression(names_[i].name, globals.ranges[i].expression, sheet_names_, &lookup);
  }

  const std::vector<std::string>& sheet_names() const override { return sheet_names_; }
  const std::vector<DefinedName>& defined_names() const override { return names_; }

  std::optional<CellArea> used_area(size_t sheet) override {
    check_sheet(sheet);
    if (!used_known_[sheet]) {
      UsedAreaSink sink(sheet);
      index_->read_sheet(sheet, epoch_, sink);
      used_[sheet] = sink.runs.used();
      used_known_[sheet] = true;
      // A table is read right after its sheet's used area is asked for.
      if (sink.runs.complete()) last_runs_ = {sheet, std::move(sink.runs)};
    }
    return used_[sheet];
  }

  CellGrid read_area(size_t sheet, const CellArea& area) override {
    check_sheet(sheet);
    limits::check_area(archive_->display_name(), sheet_names_[sheet], area);
    // Nothing of the sheet lies in the area: no need to read the file.
    if (used_known_[sheet]) {
      const auto& used = used_[sheet];
      if (!used || area.first_row > used->last_row || area.last_row < used->first_row ||
          area.first_col > used->last_col || area.last_col < used->first_col)
        return empty_grid(area);
    }
    if (last_runs_ && last_runs_->first == sheet) {
      CellGrid grid = last_runs_->second.grid(area);
      last_runs_.reset();
      return grid;
    }
    AreaSink sink(sheet, area);
    if (index_) index_->read_sheet(sheet, epoch_, sink);
    else read_content(*archive_->open(kContent), sink);
    return std::move(sink.grid);
  }

  bool saved_results_current(size_t sheet) override {
    check_sheet(sheet);
    if (!auto_calculate_) {
      constexpr const char* kSettings = "settings.xml";
      AutoCalculateSetting setting;
      if (archive_->contains(kSettings))
        xml::parse(archive_->read_small(kSettings, limits::kMaxSmallMemberBytes),
                   archive_->display_name() + " (settings.xml)", setting);
      auto_calculate_ = !setting.off;
    }
    return *auto_calculate_;
  }

  SheetContents read_contents(size_t sheet) override {
    check_sheet(sheet);
    SheetContents contents(archive_->display_name(), sheet_names_[sheet]);
    ContentsSink sink(sheet, contents);
    if (index_) index_->read_sheet(sheet, epoch_, sink);
    else read_content(*archive_->open(kContent), sink);
    contents.finish();
    return contents;
  }

  std::vector<WrittenName> written_names() override { return written_names_; }

  formula::ParsedFormula parse_formula(const WrittenFormula& formula) override {
    return formula::parse_openformula(formula.text, sheet_names_);
  }

 private:
  void check_sheet(size_t sheet) const {
    if (sheet >= sheet_names_.size())
      throw EngineError(ErrorKind::MissingSheet, "Книга «" + archive_->display_name() + "»: нет листа с номером " + std::to_string(sheet + 1));
  }

  std::unique_ptr<zip::Archive> archive_;
  std::unique_ptr<ContentIndex> index_;  // none: the document is read whole
  std::vector<std::string> sheet_names_;
  std::vector<std::optional<CellArea>> used_;
  std::vector<bool> used_known_;
  std::optional<std::pair<size_t, sheet::CellRuns>> last_runs_;  // the cells met by the last used_area
  std::vector<DefinedName> names_;
  std::vector<WrittenName> written_names_;
  std::optional<bool> auto_calculate_;  // read from settings.xml when first asked
  sheet::Epoch epoch_;
};

}  // namespace

std::unique_ptr<Workbook> open_ods(std::unique_ptr<zip::Archive> archive) {
  return std::make_unique<OdsWorkbook>(std::move(archive));
}

}  // namespace vers::engine::ods
