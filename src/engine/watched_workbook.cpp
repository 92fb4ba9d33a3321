/*
 * Wraps a format reader so that its used_area, read_area and read_clipped_area calls run through
 * read_watched with the file's change flag, while sheet names and defined names pass straight
 * through. watch_for_changes adds the wrapper only when a flag is given.
 */
#include "engine/watched_workbook.h"

#include <utility>

namespace vers::engine {
namespace {

class WatchedWorkbook : public Workbook {
 public:
  WatchedWorkbook(std::unique_ptr<Workbook> reader, std::shared_ptr<const std::atomic<bool>> changed,
                  std::string display_name)
      : reader_(std::move(reader)), changed_(std::move(changed)), name_(std::move(display_name)) {}

  // The names are handed over without checking the flag.
  const std::vector<std::string>& sheet_names() const override { return reader_->sheet_names(); }
  const std::vector<DefinedName>& defined_names() const override { return reader_->defined_names(); }

  std::optional<CellArea> used_area(size_t sheet) override {
    return read_watched(changed_.get(), name_, [&] { return reader_->used_area(sheet); });
  }
  CellGrid read_area(size_t sheet, const CellArea& area) override {
    return read_watched(changed_.get(), name_, [&] { return reader_->read_area(sheet, area); });
  }
  // Overridden so that the reader's own read_clipped_area, which may find the used area while it
  // reads, runs inside one check instead of one for used_area and another for read_area.
  std::optional<ClippedArea> read_clipped_area(size_t sheet, const CellArea& area, uint64_t max_cells) override {
    return read_watched(changed_.get(), name_, [&] { return reader_->read_clipped_area(sheet, area, max_cells); });
  }

 private:
  std::unique_ptr<Workbook> reader_;
  // Only read here; whoever holds the other shared pointer sets it.
  std::shared_ptr<const std::atomic<bool>> changed_;
  std::string name_;
};

}  // namespace

std::unique_ptr<Workbook> watch_for_changes(std::unique_ptr<Workbook> reader,
                                            std::shared_ptr<const std::atomic<bool>> changed,
                                            const std::string& display_name) {
  // No flag, as for a workbook in memory: the reader is returned unwrapped.
  if (!changed) return reader;
  return std::make_unique<WatchedWorkbook>(std::move(reader), std::move(changed), display_name);
}

}  // namespace vers::engine
