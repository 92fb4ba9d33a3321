// What Office Open XML defined names refer to, from their formula text.
#include "engine/xlsx/defined_name_reference.h"

#include <gtest/gtest.h>

#include "engine/defined_name_checks.h"

namespace vers::engine::xlsx {
namespace {

using Kind = DefinedName::Kind;
using name_checks::expect_classified;
using name_checks::named;

const std::vector<std::string> kSheets = {"Лист1", "Sheet name", "It's"};

TEST(XlsxDefinedName, ClassifiesReferences) {
  struct Case {
    const char* formula;
    Kind kind;
    size_t sheet;
    CellArea area;
  } cases[] = {
      {"Лист1!$A$1:$C$3", Kind::Area, 0, {0, 0, 2, 2}},
      {"'Sheet name'!$A$1", Kind::Area, 1, {0, 0, 0, 0}},
      {"'It''s'!B2:A1", Kind::Area, 2, {0, 0, 1, 1}},
      {"=Лист1!$B:$B", Kind::Area, 0, {0, 1, 1048575, 1}},
      {"Лист1!$2:$3", Kind::Area, 0, {1, 0, 2, 16383}},
      {"(Лист1!$A$1)", Kind::Area, 0, {0, 0, 0, 0}},
      {"Лист1!$A$1,Лист1!$B$2", Kind::MultipleAreas, 0, {}},
      // The range operator between two references of one sheet: the area
      // that bounds both.
      {"Лист1!$C$3:Лист1!$A$1", Kind::Area, 0, {0, 0, 2, 2}},
      {"'Sheet name'!$B$1:'Sheet name'!$A$4:$D$2", Kind::Area, 1, {0, 0, 3, 3}},
      {"Лист1!$B$2:'Sheet name'!$C$3", Kind::Other, 0, {}},
      {"(Лист1!$A$1:$A$2,'Sheet name'!$C$2)", Kind::MultipleAreas, 0, {}},
      {"Лист1!$A$1:$A$2~'Sheet name'!$C$2", Kind::MultipleAreas, 0, {}},
      {"Лист1:'Sheet name'!$A$1", Kind::MultipleAreas, 0, {}},
      {"'Лист1:Sheet name'!$A$1:$B$2", Kind::MultipleAreas, 0, {}},
      {"[1]Лист1!$A$1", Kind::External, 0, {}},
      {"'[1]Sheet name'!$A$1", Kind::External, 0, {}},
      {"42", Kind::Other, 0, {}},
      {"\"текст\"", Kind::Other, 0, {}},
      {"#REF!", Kind::Other, 0, {}},
      {"Лист1!#REF!", Kind::Other, 0, {}},
      {"SUM(Лист1!$A$1:$A$2)", Kind::Other, 0, {}},
      {"Лист1!$A$1+1", Kind::Other, 0, {}},
      {"Лист1!$A$1 Лист1!$A$1:$B$2", Kind::Other, 0, {}},  // an intersection
      {"Нет!$A$1", Kind::Other, 0, {}},
      {"{1,2}", Kind::Other, 0, {}},
      {"", Kind::Other, 0, {}},
  };
  for (const Case& c : cases)
    expect_classified(classify_reference("Имя", c.formula, kSheets), c.formula, c.kind, c.sheet, c.area);
}

TEST(XlsxDefinedName, ARangeOfTwoNamesIsTheAreaThatBoundsBoth) {
  // Names a range operator may have on its sides, as read from the file.
  const std::vector<DefinedName> read = {
      named("Начало", Kind::Area, 0, {0, 0, 0, 0}), named("Конец", Kind::Area, 0, {2, 1, 3, 2}),
      named("Чужой", Kind::Area, 1, {5, 5, 5, 5}), named("Список", Kind::MultipleAreas)};
  const NameLookup lookup(read);
  struct Case {
    const char* formula;
    Kind kind;
    CellArea area;
  } cases[] = {
      {"Начало:Конец", Kind::Area, {0, 0, 3, 2}},  // as LibreOffice writes it
      {"=конец : НАЧАЛО", Kind::Area, {0, 0, 3, 2}},
      {"Лист1!$E$9:Начало", Kind::Area, {0, 0, 8, 4}},
      {"Конец:Лист1!$A$7:$B$8", Kind::Area, {2, 0, 7, 2}},
      {"Начало:Чужой", Kind::Other, {}},
      {"Начало:Список", Kind::Other, {}},
      {"Начало:Нет", Kind::Other, {}},
      {"SUM(Начало:Конец)", Kind::Other, {}},
  };
  for (const Case& c : cases)
    expect_classified(classify_reference("Имя", c.formula, kSheets, &lookup), c.formula, c.kind, 0, c.area);
  // Without the names read, a name on a side is not known yet.
  EXPECT_EQ(classify_reference("Имя", "Начало:Конец", kSheets).kind, Kind::Other);
}

}  // namespace
}  // namespace vers::engine::xlsx
