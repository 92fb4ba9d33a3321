// A defined name written with the range operator, "=first:second", as a
// workbook may define a block by its corners: each side a reference or
// another defined name, the whole the one area that bounds both.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/workbook.h"

namespace vers::engine {

// The area that bounds both sides when both are areas of one sheet; Other
// otherwise (sides on two sheets, or a side that is no area). The name is
// left empty for the caller.
DefinedName range_of(const DefinedName& first, const DefinedName& second);

// The workbook-wide names by name, compared without case as a table looks
// them up (the first of equal names wins): for a side that names another
// defined name. A side is looked up as that name is read from the file, so
// a side that is itself a range of names is no area.
class NameLookup {
 public:
  explicit NameLookup(const std::vector<DefinedName>& names);

  // The name of that name, or nullptr.
  const DefinedName* find(std::string_view name) const;

 private:
  const std::vector<DefinedName>& names_;
  std::unordered_map<std::string, size_t> by_folded_name_;
};

}  // namespace vers::engine
