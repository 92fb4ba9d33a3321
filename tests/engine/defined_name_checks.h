// Shared by the tests of what a defined name refers to: a name made by
// hand, and the check of a name classified from its text.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "engine/workbook.h"

namespace vers::engine::name_checks {

inline DefinedName named(const char* name, DefinedName::Kind kind, size_t sheet = 0, CellArea area = {}) {
  DefinedName n;
  n.name = name;
  n.kind = kind;
  n.sheet = sheet;
  n.area = area;
  return n;
}

// The name read from text, which the tests always call «Имя», is of the kind
// expected; an area, also on the sheet and over the cells expected.
inline void expect_classified(const DefinedName& n, std::string_view text, DefinedName::Kind kind, size_t sheet,
                              const CellArea& area) {
  EXPECT_EQ(n.name, "Имя") << text;
  EXPECT_EQ(n.kind, kind) << text;
  if (kind != DefinedName::Kind::Area || n.kind != DefinedName::Kind::Area) return;
  EXPECT_EQ(n.sheet, sheet) << text;
  EXPECT_EQ(n.area, area) << text;
}

}  // namespace vers::engine::name_checks
