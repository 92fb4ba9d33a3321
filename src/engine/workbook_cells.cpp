/*
 * Gives the evaluator a workbook's cells and names, reading and parsing each on first use and
 * caching the result. sheet() reads a sheet once and keeps a failure reason instead of throwing;
 * parsed() fills a formula's slot once; cell() joins a cell's saved value with its formula, moving
 * a shared formula to the cell asking; defined_name() searches the sheet's own names, then the
 * workbook's. Returned formula pointers stay valid while the object lives: the parsed slots are
 * sized once, unordered_map elements do not move, and a name's formula is held by unique_ptr.
 */
#include "engine/workbook_cells.h"

#include <unordered_map>

#include "engine/case_fold.h"
#include "engine/error.h"
#include "engine/sheet_contents.h"

namespace vers::engine {

using formula::ParsedFormula;

struct WorkbookCells::Sheet {
  std::optional<SheetContents> contents;  // nothing when the sheet could not be read
  std::string failure;                    // why not
  // By formula, once parsed; sized once, so that what it holds stays put.
  std::vector<std::optional<ParsedFormula>> parsed;
  // A shared formula as each cell after its first reads it.
  std::unordered_map<uint64_t, ParsedFormula> moved;
};

struct WorkbookCells::Name {
  WrittenName written;
  std::unique_ptr<ParsedFormula> parsed;  // once looked up
};

// One empty slot per sheet, filled by sheet().
WorkbookCells::WorkbookCells(Workbook& workbook) : workbook_(workbook), sheets_(workbook.sheet_names().size()) {}

WorkbookCells::~WorkbookCells() = default;

size_t WorkbookCells::sheet_count() const { return sheets_.size(); }

std::string WorkbookCells::sheet_name(size_t sheet) const { return workbook_.sheet_names().at(sheet); }

WorkbookCells::Sheet& WorkbookCells::sheet(size_t index) {
  // index is not checked here; every caller checks it against sheets_ first.
  std::unique_ptr<Sheet>& sheet = sheets_[index];
  if (sheet) return *sheet;
  // Made before reading, so a failed read is kept too and later asks return the same failure
  // without reading again.
  sheet = std::make_unique<Sheet>();
  try {
    sheet->contents.emplace(workbook_.read_contents(index));
    sheet->parsed.resize(sheet->contents->formula_count());
    // A sheet's own names join names_ once, on its first read.
    for (WrittenName& own : sheet->contents->names) names_.push_back(Name{std::move(own), nullptr});
  } catch (const EngineError& e) {
    // Also drops contents already placed when a later step threw, so the sheet counts as
    // unreadable.
    sheet->contents.reset();
    sheet->failure = "лист «" + workbook_.sheet_names()[index] + "» не прочитан: " + e.what();
  }
  return *sheet;
}

const ParsedFormula& WorkbookCells::parsed(Sheet& sheet, uint32_t formula) {
  std::optional<ParsedFormula>& parsed = sheet.parsed[formula];
  if (parsed) return *parsed;
  const WrittenFormula& written = sheet.contents->formula(formula);
  parsed.emplace();
  // A data table gets a call of TABLE with FunctionId::Unknown in place of a parse.
  if (written.kind == WrittenFormula::Kind::DataTable) {
    // A data table's cells are Excel's TABLE(), which vers does not compute.
    parsed->expression.add_function("TABLE", formula::FunctionId::Unknown, {});
  } else {
    *parsed = workbook_.parse_formula(written);
  }
  return *parsed;
}

std::optional<CellArea> WorkbookCells::used_area(size_t index) {
  if (index >= sheets_.size()) return std::nullopt;
  const Sheet& s = sheet(index);
  return s.contents ? s.contents->used() : std::nullopt;
}

formula::CellContent WorkbookCells::cell(size_t index, uint32_t row, uint32_t col) {
  formula::CellContent content;
  if (index >= sheets_.size()) return content;
  Sheet& s = sheet(index);
  if (!s.contents) {
    // Every cell of an unreadable sheet, empty or not, is not computed with the sheet's reason.
    content.saved = formula::FormulaValue::not_computed(s.failure);
    return content;
  }
  const SheetContents::Cell* c = s.contents->find(row, col);
  if (!c) return content;
  content.saved = c->saved;
  if (c->formula == SheetContents::kNoFormula) return content;
  const WrittenFormula& written = s.contents->formula(c->formula);
  const ParsedFormula& formula = parsed(s, c->formula);
  content.formula = &formula;
  const uint32_t first_row = written.area.first_row, first_col = written.area.first_col;
  // Each cell of an array formula records the array's top-left cell.
  if (written.kind == WrittenFormula::Kind::Array) {
    content.in_array = true;
    content.array_row = first_row;
    content.array_col = first_col;
  } else if (written.kind == WrittenFormula::Kind::Shared && formula.ok() && (row != first_row || col != first_col)) {
    // Keyed by row in the high 32 bits and column in the low; each cell's copy is made once.
    const auto [moved, added] = s.moved.try_emplace((uint64_t(row) << 32) | col);
    if (added) moved->second.expression = formula.expression.moved(int64_t(row) - first_row, int64_t(col) - first_col);
    content.formula = &moved->second;
  }
  return content;
}

std::vector<std::pair<uint32_t, uint32_t>> WorkbookCells::formula_cells(size_t index, const CellArea& area) {
  const SheetContents* c = contents(index);
  return c ? c->formula_cells(area) : std::vector<std::pair<uint32_t, uint32_t>>{};
}

const SheetContents* WorkbookCells::contents(size_t index) {
  if (index >= sheets_.size()) return nullptr;
  const Sheet& s = sheet(index);
  return s.contents ? &*s.contents : nullptr;
}

const ParsedFormula* WorkbookCells::name_formula(Name& name) {
  if (!name.parsed) name.parsed = std::make_unique<ParsedFormula>(workbook_.parse_formula(name.written.formula));
  return name.parsed.get();
}

const ParsedFormula* WorkbookCells::defined_name(std::string_view name, size_t scope) {
  // The scope sheet is read first so that its own names are in names_ before the search.
  if (scope < sheets_.size()) sheet(scope);  // its contents may hold its own names
  if (!names_read_) {
    for (WrittenName& written : workbook_.written_names()) names_.push_back(Name{std::move(written), nullptr});
    names_read_ = true;
  }
  // The sheet's own name first, then the workbook's.
  Name* global = nullptr;
  // A name of the asked sheet wins at once, otherwise the first workbook-wide one: Rate defined on
  // sheet 2 and workbook-wide gives the sheet's when asked from sheet 2, the workbook's from sheet
  // 0.
  for (Name& known : names_) {
    if (!equal_ignoring_case(known.written.name, name)) continue;
    if (known.written.sheet == scope) return name_formula(known);
    if (!known.written.sheet && !global) global = &known;
  }
  return global ? name_formula(*global) : nullptr;
}

}  // namespace vers::engine
