// Numbers of the BIFF records the reader looks at.
#pragma once

#include <cstdint>

namespace vers::engine::biff::record {

inline constexpr uint16_t kBof = 0x0809;
inline constexpr uint16_t kBofBiff2 = 0x0009;
inline constexpr uint16_t kBofBiff3 = 0x0209;
inline constexpr uint16_t kBofBiff4 = 0x0409;
inline constexpr uint16_t kEof = 0x000A;
inline constexpr uint16_t kContinue = 0x003C;

// Workbook globals
inline constexpr uint16_t kFilePass = 0x002F;
inline constexpr uint16_t kCodePage = 0x0042;
inline constexpr uint16_t kBoundSheet = 0x0085;
inline constexpr uint16_t kSst = 0x00FC;
inline constexpr uint16_t kExternSheet = 0x0017;
inline constexpr uint16_t kSupBook = 0x01AE;
inline constexpr uint16_t kName = 0x0018;
inline constexpr uint16_t kExternName = 0x0023;  // an add-in's or a newer function's name, after SUPBOOK or EXTERNSHEET

// Cells
inline constexpr uint16_t kDimensions = 0x0200;  // the extent of the sheet's cells, as the writer states it
inline constexpr uint16_t kNumber = 0x0203;
inline constexpr uint16_t kRk = 0x027E;
inline constexpr uint16_t kMulRk = 0x00BD;
inline constexpr uint16_t kLabelSst = 0x00FD;
inline constexpr uint16_t kLabel = 0x0204;
inline constexpr uint16_t kRString = 0x00D6;
inline constexpr uint16_t kBoolErr = 0x0205;
inline constexpr uint16_t kBlank = 0x0201;
inline constexpr uint16_t kMulBlank = 0x00BE;
inline constexpr uint16_t kFormula = 0x0006;
inline constexpr uint16_t kString = 0x0207;  // a formula's text result
inline constexpr uint16_t kSharedFormula = 0x04BC;       // SHRFMLA: one formula for an area of cells
inline constexpr uint16_t kSharedFormulaBiff5 = 0x00BC;  // the same in Excel 5 and 95
inline constexpr uint16_t kArray = 0x0221;               // an array formula over an area
inline constexpr uint16_t kUncalced = 0x005E;            // the sheet was saved without computing its formulas

}  // namespace vers::engine::biff::record
