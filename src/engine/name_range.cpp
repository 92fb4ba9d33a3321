/*
 * Resolves a defined name written with the range operator: range_of builds the block bounding two
 * areas on one sheet, and NameLookup finds a workbook-wide name regardless of case for a side that
 * names another defined name.
 */
#include "engine/name_range.h"

#include <algorithm>

#include "engine/case_fold.h"

namespace vers::engine {

// Takes the smallest and largest of all four row bounds and all four column bounds, so corners
// given in either order give one block: rows 5..2 and 3..9 become 2..9. Any other pair gives a
// default DefinedName.
DefinedName range_of(const DefinedName& first, const DefinedName& second) {
  DefinedName range;
  if (first.kind != DefinedName::Kind::Area || second.kind != DefinedName::Kind::Area || first.sheet != second.sheet)
    return range;
  const CellArea& a = first.area;
  const CellArea& b = second.area;
  range.kind = DefinedName::Kind::Area;
  range.sheet = first.sheet;
  range.area = {std::min({a.first_row, a.last_row, b.first_row, b.last_row}),
                std::min({a.first_col, a.last_col, b.first_col, b.last_col}),
                std::max({a.first_row, a.last_row, b.first_row, b.last_row}),
                std::max({a.first_col, a.last_col, b.first_col, b.last_col})};
  return range;
}

// Holds a reference to names, which must outlive the lookup and find's results; try_emplace keeps
// the earlier entry, so of names that fold alike the first in the vector wins.
NameLookup::NameLookup(const std::vector<DefinedName>& names) : names_(names) {
  by_folded_name_.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) by_folded_name_.try_emplace(fold_case(names[i].name), i);
}

const DefinedName* NameLookup::find(std::string_view name) const {
  const auto found = by_folded_name_.find(fold_case(name));
  return found == by_folded_name_.end() ? nullptr : &names_[found->second];
}

}  // namespace vers::engine
