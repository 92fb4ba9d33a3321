// A defined name written with the range operator, "=first:second": the one
// area that bounds both sides, read as a table, in every format
// LibreOffice saves it in (engine_biff_names.fods: Между between two names,
// Смесь between a reference and a name, Поперёк between names on two
// sheets).
#include <gtest/gtest.h>

#include <string>

#include "engine/biff_fixture_files.h"
#include "engine/defined_name_checks.h"
#include "engine/error.h"
#include "engine/name_range.h"
#include "engine/table.h"
#include "engine/workbook.h"

namespace vers::engine {
namespace {

using Kind = DefinedName::Kind;

DefinedName area_name(const char* name, size_t sheet, CellArea area) {
  return name_checks::named(name, Kind::Area, sheet, area);
}

// Bounding takes the smaller of each area's first two fields and the larger of its last two:
// {6,2,6,2} with {1,4,3,5} gives {min 1, min 2, max 6, max 5} = {1,2,6,5}, in either order of the
// sides.
TEST(NameRange, BoundsTwoAreasOfOneSheet) {
  const DefinedName cell = area_name("a", 0, {6, 2, 6, 2});
  const DefinedName block = area_name("b", 0, {1, 4, 3, 5});
  const DefinedName elsewhere = area_name("c", 1, {0, 0, 0, 0});
  DefinedName several = cell;
  several.kind = Kind::MultipleAreas;

  const DefinedName range = range_of(cell, block);
  EXPECT_EQ(range.kind, Kind::Area);
  EXPECT_EQ(range.sheet, 0u);
  EXPECT_EQ(range.area, (CellArea{1, 2, 6, 5}));
  EXPECT_EQ(range_of(block, cell).area, range.area);
  // Whatever has no single area on one sheet yields Kind::Other: sides on different sheets, a side
  // of several areas, or a default-made name.
  EXPECT_EQ(range_of(cell, elsewhere).kind, Kind::Other);
  EXPECT_EQ(range_of(cell, several).kind, Kind::Other);
  EXPECT_EQ(range_of(DefinedName{}, cell).kind, Kind::Other);
}

// Two names that differ only in case, Cyrillic included, are one name to the lookup; the earlier
// in the vector is the one found.
TEST(NameRange, LooksNamesUpWithoutCaseAndTheFirstWins) {
  const std::vector<DefinedName> names = {area_name("Начало", 0, {0, 0, 0, 0}), area_name("НАЧАЛО", 1, {1, 1, 1, 1}),
                                          area_name("End", 0, {2, 2, 2, 2})};
  const NameLookup lookup(names);
  ASSERT_NE(lookup.find("начало"), nullptr);
  EXPECT_EQ(lookup.find("начало"), &names[0]);
  EXPECT_EQ(lookup.find("eNd"), &names[2]);
  EXPECT_EQ(lookup.find("Конец"), nullptr);
}

// The parameter is a file extension, so each case opens the same fixture as saved in that format.
class NameRangeFiles : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { book_ = open_workbook(fixture_path("engine_biff_names", GetParam())); }
  std::unique_ptr<Workbook> book_;
};

TEST_P(NameRangeFiles, IsTheAreaThatBoundsBothSides) {
  struct Case {
    const char* name;
    CellArea area;
  } cases[] = {
      {"Между", {1, 1, 3, 3}},  // Начало (D4) : Конец (B2:C3)
      {"Смесь", {1, 1, 2, 3}},  // D2 : Конец (B2:C3)
  };
  for (const Case& c : cases) {
    const DefinedName* name = find_name(*book_, c.name);
    ASSERT_NE(name, nullptr) << c.name;
    EXPECT_EQ(name->kind, Kind::Area) << c.name;
    // Both sides of each case lie on Данные, so the bounding area stays there too.
    EXPECT_EQ(name->sheet, sheet_index(*book_, "Данные")) << c.name;
    EXPECT_EQ(name->area, c.area) << c.name;
  }
  const DefinedName* across = find_name(*book_, "Поперёк");  // Начало : Одна, on Третий
  ASSERT_NE(across, nullptr);
  EXPECT_EQ(across->kind, Kind::Other);
}

TEST_P(NameRangeFiles, ReadsAsATable) {
  const Table table = load_table(*book_, "Между");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"ID_Element", "Name", "Val"}));
  ASSERT_EQ(table.rows.size(), 2u);
  // The value keeps its leading zero, so it was read as text rather than as a number.
  EXPECT_EQ(table.rows[0][2], Value::text("0606024"));
  // A range whose sides lie on two sheets has no single area, so asking for it as a table fails as
  // a missing table.
  try {
    load_table(*book_, "Поперёк");
    FAIL() << "a range across two sheets read as a table";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::MissingTable) << e.what();
  }
}

// The suffix drops the leading dot, turning ".xls" into "xls", because a dot is not allowed in a
// gtest parameter name.
INSTANTIATE_TEST_SUITE_P(LibreOffice, NameRangeFiles, testing::Values(".xls", ".ods", ".xlsx"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

}  // namespace
}  // namespace vers::engine
