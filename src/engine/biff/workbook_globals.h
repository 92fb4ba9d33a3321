// The workbook globals substream at the start of the workbook stream: the
// BIFF version, the code page, the sheets, the workbook-wide defined names
// and the shared string table. Cells are not read here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/biff/biff_version.h"
#include "engine/biff/name_formula.h"
#include "engine/biff/record_reader.h"
#include "engine/biff/shared_strings.h"
#include "engine/sheet_contents.h"
#include "engine/workbook.h"

namespace vers::engine::biff {

// Hidden and very hidden sheets are sheets like any other here.
struct SheetInfo {
  std::string name;
  uint32_t offset = 0;  // of the sheet's BOF record in the stream
  uint8_t kind = 0;     // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

struct WorkbookGlobals {
  BiffVersion version = BiffVersion::Biff8;
  uint16_t codepage = 1252;
  std::vector<SheetInfo> sheets;
  std::vector<DefinedName> names;  // workbook-wide, user-defined, in file order
  SharedStrings strings;
  // What the formulas need (formula_context.h): the sheets 3-D references
  // name, every NAME record's name and formula in file order, and the names
  // of add-in and newer functions, per SUPBOOK record (BIFF8) or EXTERNSHEET
  // record (BIFF5).
  ExternSheets extern_sheets;
  std::vector<WrittenName> name_records;
  std::vector<std::vector<std::string>> external_names;
};

// The BIFF version that the stream's first record, its BOF, names. Throws
// EngineError naming book for a BIFF version before 5 or a missing BOF.
BiffVersion version_of_bof(const Record& bof, const std::string& book);

// Reads the globals of a stream that is not encrypted, or no longer is
// (see WorkbookStream). Throws EngineError naming book when the workbook is
// of a BIFF version before 5, or is damaged.
WorkbookGlobals read_workbook_globals(std::span<const uint8_t> stream, const std::string& book);

}  // namespace vers::engine::biff
