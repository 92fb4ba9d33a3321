// The formula fixtures opened as vers opens any workbook (open_workbook),
// with the evaluator's view of their cells (WorkbookCells).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/workbook.h"
#include "engine/workbook_cells.h"
#include "formula_printing.h"

namespace vers::engine::formula_test {

inline std::string formula_fixture(const std::string& file) {
  return (std::filesystem::path(VERS_FIXTURES_DIR) / "formula" / file).string();
}

struct OpenBook {
  explicit OpenBook(const std::string& path) : workbook(open_workbook(path)), cells(*workbook) {}

  // The sheet of that name; a test failure (and sheet 0) when there is none.
  size_t sheet(std::string_view name) const {
    const auto& names = workbook->sheet_names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    ADD_FAILURE() << "no sheet " << name;
    return 0;
  }

  std::unique_ptr<Workbook> workbook;
  WorkbookCells cells;
};

}  // namespace vers::engine::formula_test
