// What OpenDocument named ranges and named expressions refer to.
#include "engine/ods/ods_range_address.h"

#include <gtest/gtest.h>

#include "engine/defined_name_checks.h"

namespace vers::engine::ods {
namespace {

using Kind = DefinedName::Kind;
using name_checks::expect_classified;
using name_checks::named;

const std::vector<std::string> kSheets = {"Лист1", "Данные формы", "It's"};

TEST(OdsRangeAddress, ClassifiesAddresses) {
  struct Case {
    const char* address;
    Kind kind;
    size_t sheet;
    CellArea area;
  } cases[] = {
      {"$Лист1.$A$1:.$C$3", Kind::Area, 0, {0, 0, 2, 2}},
      {"Лист1.B2", Kind::Area, 0, {1, 1, 1, 1}},
      {"$'Данные формы'.$B$2:$'Данные формы'.$D$4", Kind::Area, 1, {1, 1, 3, 3}},
      {"$'It''s'.$A$1", Kind::Area, 2, {0, 0, 0, 0}},
      {" $Лист1.$A$1 ", Kind::Area, 0, {0, 0, 0, 0}},
      {"$Лист1.$A$1:$'Данные формы'.$B$3", Kind::MultipleAreas, 0, {}},
      {"$Лист1.$A$1:.$A$2 $Лист1.$C$1", Kind::MultipleAreas, 0, {}},
      {"'file:///tmp/other.ods'#$Лист1.$A$1", Kind::External, 0, {}},
      {"$Нет.$A$1", Kind::Other, 0, {}},
      {"$#REF!.$A$1", Kind::Other, 0, {}},
      {"$Лист1.$A$1:.$A", Kind::Other, 0, {}},
      {"$A$1", Kind::Other, 0, {}},  // no sheet
      {"", Kind::Other, 0, {}},
  };
  for (const Case& c : cases)
    expect_classified(classify_range_address("Имя", c.address, kSheets), c.address, c.kind, c.sheet, c.area);
}

TEST(OdsRangeAddress, ClassifiesNamedExpressions) {
  struct Case {
    const char* expression;
    Kind kind;
  } cases[] = {
      {"of:=[$Лист1.$A$1:.$B$2]", Kind::Area},
      {"[$Лист1.$A$1:.$A$2]~[$'Данные формы'.$C$2]", Kind::MultipleAreas},
      {"of:=['file:///tmp/other.ods'#$Лист1.$A$1:.$B$2]", Kind::External},
      {"of:=42", Kind::Other},
      {"of:=[$Лист1.$B$2]&\"!\"", Kind::Other},
      {"of:=SUM([$Лист1.$A$1:.$A$3])", Kind::Other},
      {"", Kind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_expression("Имя", c.expression, kSheets).kind, c.kind) << c.expression;
  const DefinedName area = classify_expression("Имя", "of:=[$Лист1.$A$1:.$B$2]", kSheets);
  EXPECT_EQ(area.area, (CellArea{0, 0, 1, 1}));
}

TEST(OdsRangeAddress, ARangeOfTwoReferencesOrNamesIsTheAreaThatBoundsBoth) {
  const std::vector<DefinedName> read = {named("Начало", Kind::Area, 0, {0, 0, 0, 0}),
                                         named("Конец", Kind::Area, 0, {2, 1, 3, 2}), named("Чужой", Kind::Area, 1)};
  const NameLookup lookup(read);
  struct Case {
    const char* expression;
    Kind kind;
    CellArea area;
  } cases[] = {
      // As LibreOffice writes a range of names and of a reference and a name.
      {"Начало:Конец", Kind::Area, {0, 0, 3, 2}},
      {"[$Лист1.$E$9]:Начало", Kind::Area, {0, 0, 8, 4}},
      // Two references: LibreOffice saves them as one range address, so no
      // application here writes this; by hand, as another writer may.
      {"of:=[$Лист1.$C$3]:[$Лист1.$A$1:.$A$2]", Kind::Area, {0, 0, 2, 2}},
      {"of:=[$'It''s'.$A$1]:Конец", Kind::Other, {}},
      {"Начало:Чужой", Kind::Other, {}},
      {"Начало:Нет", Kind::Other, {}},
      {"of:=SUM(Начало:Конец)", Kind::Other, {}},
  };
  for (const Case& c : cases)
    expect_classified(classify_expression("Имя", c.expression, kSheets, &lookup), c.expression, c.kind, 0, c.area);
  // Without the names read, a name on a side is not known yet.
  EXPECT_EQ(classify_expression("Имя", "Начало:Конец", kSheets).kind, Kind::Other);
}

}  // namespace
}  // namespace vers::engine::ods
