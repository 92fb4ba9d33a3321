/*
 * Implements Workbook over an xlsx zip archive. The constructor finds the workbook part and parses
 * it with WorkbookPartHandler to get the sheets, defined names, date system and calculation flags.
 * It then maps each sheet to its member through the workbook's relationships, classifies the
 * defined names and loads the shared strings. Every sheet query rescans the sheet member with its
 * own CellSink: UsedAreaSink for used_area, AreaSink for read_area and ContentsSink for
 * read_contents. used_area keeps its gathered runs in last_runs_, so a following read_area of the
 * same sheet can use them without rescanning.
 */
#include "engine/xlsx/xlsx_workbook.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "engine/error.h"
#include "engine/formula/text_parser.h"
#include "engine/limits.h"
#include "engine/sheet_contents.h"
#include "engine/xlsx/defined_name_reference.h"
#include "engine/xlsx/relationships.h"
#include "engine/xlsx/shared_strings.h"
#include "engine/xlsx/sheet_cells.h"
#include "engine/name_range.h"
#include "engine/sheet/a1_reference.h"
#include "engine/sheet/cell_runs.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::xlsx {
namespace {

// What the workbook part lists.
class WorkbookPartHandler : public xml::Handler {
 public:
  struct Sheet {
    std::string name;
    std::string relationship_id;
  };
  struct Name {
    std::string name;
    std::string formula;
    bool local = false;
    // Left empty when localSheetId is not all digits; local is still true in that case.
    std::optional<size_t> sheet;  // localSheetId: the sheet whose own name it is
  };

  // sheet, definedName, workbookPr and calcPr are matched by local name at any depth. Counts are
  // checked after each push, so going past a limit throws at once.
  void start_element(const xml::Name& name, const xml::Attributes& a) override {
    ++depth_;
    if (name.local == "sheet") {
      const char* sheet_name = a.find("", "name");
      // The relationship id is in the relationships namespace, whose URI
      // differs between transitional and strict files.
      const char* id = a.find_local("id");
      sheets.push_back({sheet_name ? sheet_name : "", id ? id : ""});
      limits::check_count(file, sheets.size(), limits::kMaxSheets, "листов");
    } else if (name.local == "definedName") {
      name_depth_ = depth_;
      const char* n = a.find("", "name");
      const char* local = a.find("", "localSheetId");
      names.push_back({n ? n : "", "", local != nullptr, {}});
      if (local) {
        size_t sheet = 0;
        const std::string_view id(local);
        if (std::from_chars(id.data(), id.data() + id.size(), sheet).ptr == id.data() + id.size())
          names.back().sheet = sheet;
      }
      limits::check_count(file, names.size(), limits::kMaxDefinedNames, "имён");
    } else if (name.local == "workbookPr") {
      date1904 = is_true(a.find("", "date1904"));
    } else if (name.local == "calcPr") {
      // Results to be computed on opening; a calculation left unfinished; or
      // computing by hand with no computing before the file was saved.
      const char* completed = a.find("", "calcCompleted");
      const char* mode = a.find("", "calcMode");
      const char* on_save = a.find("", "calcOnSave");
      // Results count as not current when fullCalcOnLoad is true, when calcCompleted is present
      // and not true, or when calcMode is "manual" and calcOnSave is present and not true. For
      // example, calcMode="manual" with calcOnSave="0" gives false, while calcMode="manual"
      // without calcOnSave gives true.
      results_current = !is_true(a.find("", "fullCalcOnLoad")) && !(completed && !is_true(completed)) &&
                        !(mode && std::strcmp(mode, "manual") == 0 && on_save && !is_true(on_save));
    }
  }
  void end_element(const xml::Name&) override {
    if (depth_ == name_depth_) name_depth_ = 0;
    --depth_;
  }
  // Only text between a definedName's start and end is kept, and it is appended to the last name
  // pushed.
  void text(std::string_view chars) override {
    if (!name_depth_) return;
    names.back().formula += chars;
    if (names.back().formula.size() > limits::kMaxCellText)
      throw EngineError(ErrorKind::LimitExceeded, "Книга «" + file + "»: слишком длинное определение имени «" + names.back().name + "»");
  }

  std::string file;
  std::vector<Sheet> sheets;
  std::vector<Name> names;
  bool date1904 = false;
  bool results_current = true;

 private:
  // Only "1" and "true" count; a missing flag or any other text is false.
  static bool is_true(const char* flag) {
    return flag && (std::strcmp(flag, "1") == 0 || std::strcmp(flag, "true") == 0);
  }

  int depth_ = 0, name_depth_ = 0;
};

// The used area of a sheet, and its cells while they are few enough.
class UsedAreaSink : public CellSink {
 public:
  // Each cell is added as a one-cell area; the runs work out the used area and whether all cells
  // could be kept.
  void cell(uint32_t row, uint32_t col, Value value) override { runs.add(CellArea{row, col, row, col}, value); }
  sheet::CellRuns runs;
};

// Keeps the cells of one area; ends the reading at the first row below it.
class AreaSink : public CellSink {
 public:
  explicit AreaSink(const CellArea& area) : area_(area), grid(empty_grid(area)) {}
  // Rows arrive in ascending order, so the first row past last_row sets past_. done() then lets
  // the parse stop without reading the rest of the sheet.
  void row(uint32_t row) override { past_ = row > area_.last_row; }
  void cell(uint32_t row, uint32_t col, Value value) override {
    if (row < area_.first_row || row > area_.last_row || col < area_.first_col || col > area_.last_col) return;
    // Row-major index. For an area starting at (2, 1) with 3 columns, cell (3, 2) goes to (3 - 2)
    // * 3 + (2 - 1) = 4.
    grid.cells[size_t(row - area_.first_row) * grid.cols + (col - area_.first_col)] = std::move(value);
  }
  bool done() const override { return past_; }

 private:
  CellArea area_;
  bool past_ = false;

 public:
  CellGrid grid;
};

// Every cell with its formula, into a sheet's contents: a shared formula
// once, from the cell that writes its text, and an array formula once for
// its area.
class ContentsSink : public CellSink {
 public:
  explicit ContentsSink(SheetContents& contents) : contents_(contents) {}
  void cell(uint32_t, uint32_t, Value) override {}
  bool wants_formulas() const override { return true; }
  void formula_cell(uint32_t row, uint32_t col, formula::FormulaValue saved, const CellFormula* f) override {
    contents_.add(row, col, {std::move(saved), f ? formula_of(row, col, *f) : SheetContents::kNoFormula});
  }

 private:
  // Returns an index into the contents' formulas. A dataTable always gets its own one-cell entry.
  // A later cell of a shared formula, with empty text, reuses the index recorded for its si; if no
  // such cell was met yet, it gets its own entry with empty text. For shared and array formulas,
  // the area's far corner is the cell after ':' in ref, kept no smaller than this cell.
  uint32_t formula_of(uint32_t row, uint32_t col, const CellFormula& f) {
    WrittenFormula written;
    written.area = CellArea{row, col, row, col};
    if (f.type == "dataTable") {
      written.kind = WrittenFormula::Kind::DataTable;
      return contents_.add_formula(std::move(written));
    }
    if (f.type == "shared" && f.text.empty()) {
      if (const auto first = shared_.find(std::string(f.shared_index)); first != shared_.end()) return first->second;
    }
    written.text = f.text;
    if (f.type == "shared" || f.type == "array") {
      written.kind = f.type == "shared" ? WrittenFormula::Kind::Shared : WrittenFormula::Kind::Array;
      // the area reaches from this cell, where the text is written
      if (const auto colon = f.ref.find(':'); colon != std::string_view::npos) {
        uint32_t last_row = 0, last_col = 0;
        if (sheet::parse_a1_cell(f.ref.substr(colon + 1), last_row, last_col)) {
          written.area.last_row = std::max(row, last_row);
          written.area.last_col = std::max(col, last_col);
        }
      }
    }
    const uint32_t index = contents_.add_formula(std::move(written));
    // the cell that writes the text is the one its other cells read moved
    if (f.type == "shared" && !f.text.empty()) shared_.emplace(std::string(f.shared_index), index);
    return index;
  }

  SheetContents& contents_;
  std::map<std::string, uint32_t, std::less<>> shared_;  // each shared formula by its si
};

class XlsxWorkbook : public Workbook {
 public:
  // The order matters: sheet_names_ must be filled before names are classified, and epoch_ must be
  // set before any scan.
  explicit XlsxWorkbook(std::unique_ptr<zip::Archive> archive) : archive_(std::move(archive)) {
    const std::string main = find_workbook_part(*archive_).value_or("xl/workbook.xml");
    WorkbookPartHandler workbook;
    workbook.file = archive_->display_name();
    xml::parse(*archive_->open(main), workbook);
    if (workbook.date1904) epoch_ = sheet::Epoch{1904, 1, 1};

    // A sheet whose relationship id matches no relationship keeps an empty member, and scanning it
    // throws. If several relationships match, the last one wins.
    const auto relationships = read_relationships(*archive_, main);
    for (const auto& sheet : workbook.sheets) {
      sheet_names_.push_back(sheet.name);
      SheetPart part;
      for (const auto& r : relationships) {
        if (r.id != sheet.relationship_id) continue;
        part.member = r.part;
        part.has_cells = type_is(r, "worksheet") || type_is(r, "macrosheet");
      }
      sheets_.push_back(std::move(part));
    }
    results_current_ = workbook.results_current;
    for (const auto& name : workbook.names) {
      WrittenName& written = written_names_.emplace_back();
      written.name = name.name;
      written.sheet = name.sheet;
      written.formula.text = name.formula;
    }
    // formulas runs parallel to names_ index by index, since both are pushed in the same loop.
    // Sheet-local names and "_xlnm." names are left out here but are still in written_names_.
    std::vector<const WorkbookPartHandler::Name*> formulas;
    for (const auto& name : workbook.names) {
      if (name.local || name.name.starts_with("_xlnm.")) continue;
      names_.push_back(classify_reference(name.name, name.formula, sheet_names_));
      formulas.push_back(&name);
    }
    // Then a name made with the range operator from other names ("Start:End"),
    // which may come after it, looked up as they were read.
    const std::vector<DefinedName> read = names_;
    // The lookup reads a copy of the first pass, so it stays fixed while names_ is rewritten. Only
    // names that came out Other are tried again.
    const NameLookup lookup(read);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i].kind == DefinedName::Kind::Other)
        names_[i] = classify_reference(names_[i].name, formulas[i]->formula, sheet_names_, &lookup);

    // The last sharedStrings relationship wins, with "xl/sharedStrings.xml" as the fallback. A
    // workbook without strings keeps an empty table.
    std::string strings_member;
    for (const auto& r : relationships)
      if (type_is(r, "sharedStrings")) strings_member = r.part;
    if (strings_member.empty() && archive_->contains("xl/sharedStrings.xml")) strings_member = "xl/sharedStrings.xml";
    if (!strings_member.empty() && archive_->contains(strings_member))
      strings_ = SharedStrings::read(*archive_, strings_member);
  }

  const std::vector<std::string>& sheet_names() const override { return sheet_names_; }
  const std::vector<DefinedName>& defined_names() const override { return names_; }

  // Each sheet is scanned for its used area only once; later calls return part.used.
  std::optional<CellArea> used_area(size_t sheet) override {
    check_sheet(sheet);
    SheetPart& part = sheets_[sheet];
    if (!part.used_known) {
      UsedAreaSink sink;
      scan(sheet, sink);
      part.used = sink.runs.used();
      part.used_known = true;
      // A table is read right after its sheet's used area is asked for.
      if (sink.runs.complete()) last_runs_ = {sheet, std::move(sink.runs)};
    }
    return part.used;
  }

  CellGrid read_area(size_t sheet, const CellArea& area) override {
    check_sheet(sheet);
    limits::check_area(archive_->display_name(), sheet_names_[sheet], area);
    // The cached runs serve a single read, then are dropped, so any other read rescans the sheet.
    if (last_runs_ && last_runs_->first == sheet) {
      CellGrid grid = last_runs_->second.grid(area);
      last_runs_.reset();
      return grid;
    }
    AreaSink sink(area);
    scan(sheet, sink);
    return std::move(sink.grid);
  }

  // Every sheet gets the same workbook-wide flag.
  bool saved_results_current(size_t sheet) override {
    check_sheet(sheet);
    return results_current_;
  }

  SheetContents read_contents(size_t sheet) override {
    check_sheet(sheet);
    SheetContents contents(archive_->display_name(), sheet_names_[sheet]);
    ContentsSink sink(contents);
    scan(sheet, sink);
    contents.finish();
    return contents;
  }

  std::vector<WrittenName> written_names() override { return written_names_; }

  formula::ParsedFormula parse_formula(const WrittenFormula& formula) override {
    return formula::parse_excel_formula(formula.text, sheet_names_);
  }

 private:
  struct SheetPart {
    std::string member;
    bool has_cells = false;  // a chart sheet has none
    bool used_known = false;
    std::optional<CellArea> used;
  };

  // A member that is neither a worksheet nor a macrosheet gives the sink no cells. A missing
  // member throws Damaged.
  void scan(size_t sheet, CellSink& sink) const {
    const SheetPart& part = sheets_[sheet];
    if (!part.member.empty() && !part.has_cells) return;  // a chart sheet
    if (part.member.empty() || !archive_->contains(part.member))
      throw EngineError(ErrorKind::Damaged, "Файл «" + archive_->display_name() + "» повреждён: нет данных листа «" +
                        sheet_names_[sheet] + "»");
    SheetContext context{&strings_, epoch_, sheet_names_[sheet]};
    read_sheet_cells(*archive_->open(part.member), context, sink);
  }

  void check_sheet(size_t sheet) const {
    if (sheet >= sheet_names_.size())
      throw EngineError(ErrorKind::MissingSheet, "Книга «" + archive_->display_name() + "»: нет листа с номером " + std::to_string(sheet + 1));
  }

  std::unique_ptr<zip::Archive> archive_;
  sheet::Epoch epoch_;
  std::vector<std::string> sheet_names_;
  std::vector<SheetPart> sheets_;
  std::vector<DefinedName> names_;
  std::vector<WrittenName> written_names_;
  bool results_current_ = true;
  SharedStrings strings_;
  std::optional<std::pair<size_t, sheet::CellRuns>> last_runs_;  // the cells met by the last used_area
};

}  // namespace

// Reads the package root relationships and takes the first officeDocument target present in the
// archive. A target not ending in ".xml" gives nullopt; with no such relationship,
// "xl/workbook.xml" is used if present.
std::optional<std::string> find_workbook_part(const zip::Archive& archive) {
  for (const auto& r : read_relationships(archive, ""))
    if (type_is(r, "officeDocument") && archive.contains(r.part)) {
      if (!r.part.ends_with(".xml")) return std::nullopt;  // a binary workbook
      return r.part;
    }
  if (archive.contains("xl/workbook.xml")) return "xl/workbook.xml";
  return std::nullopt;
}

// The archive's ownership passes to the workbook. The constructor parses eagerly, so a damaged
// workbook part or shared strings member throws here.
std::unique_ptr<Workbook> open_xlsx(std::unique_ptr<zip::Archive> archive) {
  return std::make_unique<XlsxWorkbook>(std::move(archive));
}

}  // namespace vers::engine::xlsx
