// The bounds within which the engine reads a workbook, each named once. No
// real form comes near any of them; a hostile file that reaches one fails
// with a message that names the limit, instead of costing gigabytes or
// minutes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/workbook.h"

namespace vers::engine::limits {

// Cells of one area read into memory (one Value each), and of one table.
inline constexpr uint64_t kMaxAreaCells = 4'000'000;

// Cells (or runs of repeated cells) of one sheet held with their formulas
// while a computation reads the sheet: the largest form's sheets hold some
// tens of thousands.
inline constexpr size_t kMaxSheetContentsCells = 1'000'000;

// Sheets, workbook-wide defined names and shared strings one workbook may
// list: each is kept in memory while the workbook is open.
inline constexpr size_t kMaxSheets = 10'000;
inline constexpr size_t kMaxDefinedNames = 100'000;
inline constexpr size_t kMaxSharedStrings = 2'000'000;

// Inflated bytes of one member of a zip archive read by one query. The
// large test form's content.xml is 37 MB (51 MB with 15,000 check
// formulas); a member this large costs about a second of parsing.
inline constexpr uint64_t kMaxInflatedBytes = uint64_t{128} << 20;

// Members of one zip archive.
inline constexpr uint64_t kMaxZipMembers = 10'000;

// A small member of a zip archive read whole, one that lists parts or holds
// settings and no data: an .xlsx relationships part, the .ods manifest and
// settings.
inline constexpr size_t kMaxSmallMemberBytes = size_t{16} << 20;

// The longest text of one cell, and all the text of the shared strings of
// one workbook together.
inline constexpr size_t kMaxCellText = size_t{32} << 20;
inline constexpr size_t kMaxSharedStringBytes = size_t{256} << 20;

// A size in whole mebibytes, for messages: "256 МиБ".
std::string in_mib(uint64_t bytes);

// Throws EngineError (LimitExceeded) naming the file and what went past
// which bound.
[[noreturn]] void exceeded(const std::string& file, const std::string& what);

// The same where the place is already written out for a message, as
// «file» (часть «member»).
[[noreturn]] void exceeded_at(const std::string& where, const std::string& what);

// Throws as exceeded when count is past the limit; noun names what is counted
// in the plural genitive («листов», «имён», «строк»).
void check_count(const std::string& file, size_t count, size_t limit, const char* noun);

// Throws EngineError naming the file and sheet when the area's bounds are
// reversed (MissingTable) or it has more than kMaxAreaCells cells
// (LimitExceeded).
void check_area(const std::string& file, const std::string& sheet, const CellArea& area);

// Throws as exceeded_at when a cell's text grows past kMaxCellText: a
// stream of tiny elements that each add text must not grow memory without
// end.
void check_cell_text(size_t size, const std::string& where);

}  // namespace vers::engine::limits
