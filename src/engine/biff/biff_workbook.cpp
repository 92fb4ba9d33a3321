/*
 * Implements Workbook over a BIFF stream. The constructor reads the workbook globals once, and
 * each sheet query builds a SheetSource for that sheet's substream and hands it to a sheet-level
 * reader. A sheet's used area is cached after the first pass that computes it, whether that was
 * used_area, read_area or read_clipped_area. open_biff_workbook chooses between a bare stream and
 * a compound file's Workbook or Book stream. It throws EngineError when neither opens.
 */
#include "engine/biff/biff_workbook.h"

#include <algorithm>
#include <optional>

#include "engine/biff/formula_context.h"
#include "engine/biff/messages.h"
#include "engine/biff/sheet_cells.h"
#include "engine/biff/workbook_globals.h"
#include "engine/biff/workbook_stream.h"
#include "engine/cfb/compound_file.h"
#include "engine/error.h"
#include "engine/formula/expression.h"
#include "engine/limits.h"

namespace vers::engine::biff {
namespace {

class BiffWorkbook final : public Workbook {
 public:
  BiffWorkbook(cfb::StreamBytes stream, std::string book) : stream_(std::move(stream), book), book_(std::move(book)) {
    globals_ = read_workbook_globals(stream_.globals(), book_);
    for (const SheetInfo& sheet : globals_.sheets) {
      sheet_names_.push_back(sheet.name);
      sheet_starts_.push_back(sheet.offset);
    }
    // One slot per sheet, each empty until a pass over that sheet stores what its scan returned; a
    // chart or module stores nullopt.
    used_.resize(globals_.sheets.size());
  }

  const std::vector<std::string>& sheet_names() const override { return sheet_names_; }
  const std::vector<DefinedName>& defined_names() const override { return globals_.names; }

  std::optional<CellArea> used_area(size_t sheet) override {
    check_sheet(sheet);
    // Passing no area and no grid makes the scan only measure the used area, keeping no cells.
    if (!used_[sheet]) used_[sheet] = scan(sheet, nullptr, nullptr);
    return *used_[sheet];
  }

  CellGrid read_area(size_t sheet, const CellArea& area) override {
    check_sheet(sheet);
    // The area's size is checked against the limits before a grid for it is allocated.
    limits::check_area(book_, sheet_names_[sheet], area);
    CellGrid grid = empty_grid(area);
    std::optional<CellArea> used = scan(sheet, &area, &grid);
    if (!used_[sheet]) used_[sheet] = used;  // the same pass gives the used area
    return grid;
  }

  // A table's first read of a sheet: one pass finds the used area and, in
  // most files, the cells of the clipped area too.
  std::optional<ClippedArea> read_clipped_area(size_t sheet, const CellArea& area, uint64_t max_cells) override {
    check_sheet(sheet);
    const SheetInfo& info = globals_.sheets[sheet];
    // The single-pass read applies only to a worksheet not yet scanned, with a non-inverted area.
    // Otherwise the base class's read handles it.
    if (used_[sheet] || !worksheet(sheet) || area.first_row > area.last_row || area.first_col > area.last_col)
      return Workbook::read_clipped_area(sheet, area, max_cells);
    const SheetSource source = this->source(sheet);
    // The grid laid out before the cells may take a few values per byte of
    // the sheet's records: a stated extent far past what they can hold
    // costs a second pass instead.
    const size_t end = source.stream.size();
    const uint64_t bytes = end > info.offset ? end - info.offset : 0;
    const uint64_t limit = std::min(max_cells, limits::kMaxAreaCells);
    // The budget is half the sheet's byte count, at least 4096, and capped by the limit. For
    // example, a 100,000-byte sheet with a limit of 1,000,000 gets 50,000 cells.
    const uint64_t budget = std::min<uint64_t>(limit, std::max<uint64_t>(4096, bytes / 2));
    ClippedCells cells = read_clipped_sheet_cells(source, info.offset, area, budget, limit);
    // The used area is cached from this pass even when its grid is dropped below.
    used_[sheet] = cells.used;
    if (!cells.clipped) return std::nullopt;
    // The grid outgrew its budget, so the base class reads the area again with the used area now
    // cached.
    if (!cells.complete) return Workbook::read_clipped_area(sheet, area, max_cells);  // reads it again
    return ClippedArea{*cells.clipped, std::move(cells.grid)};
  }

  bool saved_results_current(size_t sheet) override {
    check_sheet(sheet);
    if (!worksheet(sheet)) return true;
    // A sheet without cells has nothing to recalculate, so its saved results count as current.
    return !sheet_uncalced(source(sheet), globals_.sheets[sheet].offset);
  }

  SheetContents read_contents(size_t sheet) override {
    check_sheet(sheet);
    SheetContents contents(book_, sheet_names_[sheet]);
    if (worksheet(sheet)) read_sheet_contents(source(sheet), globals_.sheets[sheet].offset, contents);
    else contents.finish();
    return contents;
  }

  std::vector<WrittenName> written_names() override { return globals_.name_records; }

  formula::ParsedFormula parse_formula(const WrittenFormula& formula) override {
    return parse_biff_formula(formula, globals_);
  }

 private:
  // Charts and modules hold no cells.
  bool worksheet(size_t sheet) const { return globals_.sheets[sheet].kind == 0 || globals_.sheets[sheet].kind == 1; }

  SheetSource source(size_t sheet) {
    const SheetInfo& info = globals_.sheets[sheet];
    // The source points into globals_ and book_, so it must not outlive this workbook.
    return SheetSource{stream_.substream(info.offset, sheet_starts_), globals_.version, globals_.codepage,
                       &globals_.strings, &book_, &info.name};
  }

  void check_sheet(size_t sheet) const {
    if (sheet >= sheet_names_.size())
      throw EngineError(ErrorKind::MissingSheet, "В книге «" + book_ + "» нет листа номер " + std::to_string(sheet + 1));
  }

  std::optional<CellArea> scan(size_t sheet, const CellArea* area, CellGrid* grid) {
    if (!worksheet(sheet)) return std::nullopt;
    return read_sheet_cells(source(sheet), globals_.sheets[sheet].offset, area, grid);
  }

  WorkbookStream stream_;
  std::string book_;
  WorkbookGlobals globals_;
  std::vector<std::string> sheet_names_;
  std::vector<size_t> sheet_starts_;  // where each sheet's substream begins
  std::vector<std::optional<std::optional<CellArea>>> used_;  // outer: computed yet
};

[[noreturn]] void not_a_workbook(const std::string& book) {
  throw EngineError(ErrorKind::NotWorkbook, "Файл «" + book + "» не является книгой Excel");
}

}  // namespace

std::unique_ptr<Workbook> open_biff_workbook(io::File file) {
  const std::string book = file.name();
  // A file without the compound-file signature in its first 8 bytes is read as one workbook stream
  // spanning the whole file.
  if (!cfb::has_signature(file.head(8))) {  // a workbook stream without a container
    const size_t size = static_cast<size_t>(file.size());
    cfb::StreamBytes stream(std::move(file), {cfb::FilePiece{0, size}});
    return std::make_unique<BiffWorkbook>(std::move(stream), book);
  }
  cfb::CompoundFile container(file);
  const char* name = container.has_stream("Workbook") ? "Workbook" : "Book";  // Book: Excel 5 and 95
  // When the chosen stream cannot be opened, the file is reported as password-protected if it
  // holds an encrypted package. Otherwise it is not a workbook.
  std::optional<cfb::StreamBytes> stream = container.open_stream(name, std::move(file));
  if (!stream) {
    // A password-protected .xlsx is a compound file with the encrypted
    // package inside.
    if (container.has_stream("EncryptedPackage")) throw_password_protected(book);
    not_a_workbook(book);
  }
  return std::make_unique<BiffWorkbook>(std::move(*stream), book);
}

}  // namespace vers::engine::biff
