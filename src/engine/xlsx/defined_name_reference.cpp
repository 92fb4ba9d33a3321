#include "engine/xlsx/defined_name_reference.h"

#include <algorithm>
#include <optional>

#include "engine/name_range.h"
#include "engine/sheet/a1_reference.h"

namespace vers::engine::xlsx {
namespace {

using Kind = DefinedName::Kind;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// One reference "Sheet!A1:B2" split into its sheet part and its cells.
struct Reference {
  std::string sheet;       // unquoted
  bool external = false;   // "[1]Sheet"
  bool three_d = false;    // "Sheet1:Sheet3"
  std::string_view cells;  // "A1:B2"
};

std::optional<Reference> split_reference(std::string_view text) {
  const size_t bang = sheet::find_unquoted(text, '!');
  if (bang == std::string_view::npos) return std::nullopt;
  Reference r;
  const std::string_view sheet_part = text.substr(0, bang);
  r.cells = text.substr(bang + 1);
  size_t pos = 0;
  if (sheet_part.starts_with('\'')) {
    if (!sheet::read_quoted_name(sheet_part, pos, r.sheet) || pos != sheet_part.size()) return std::nullopt;
  } else {
    r.sheet = std::string(sheet_part);
  }
  r.external = r.sheet.starts_with('[');
  // Sheet names cannot hold a colon: one spans sheets ("A:C" or 'A b:C d').
  r.three_d = r.sheet.find(':') != std::string::npos;
  return r;
}

// The area of one reference's cells ("A1" or "A1:B2") on its sheet.
std::optional<std::pair<size_t, CellArea>> area_of(const Reference& r, const std::vector<std::string>& sheet_names) {
  if (r.external || r.three_d) return std::nullopt;
  for (const char c : r.cells)
    if (!(c == '$' || c == ':' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return std::nullopt;
  const size_t colon = r.cells.find(':');
  const auto first = parse_a1_point(r.cells.substr(0, colon));
  std::optional<A1Point> last;
  if (colon != std::string_view::npos) {
    last = parse_a1_point(r.cells.substr(colon + 1));
    if (!last) return std::nullopt;
  }
  if (!first) return std::nullopt;
  constexpr uint32_t kSheetRows = 1048576;  // the rows of an Office Open XML sheet
  const auto area = sheet::make_a1_area(*first, last, kSheetRows);
  const auto sheet = std::find(sheet_names.begin(), sheet_names.end(), r.sheet);
  if (!area || sheet == sheet_names.end()) return std::nullopt;
  return std::pair{size_t(sheet - sheet_names.begin()), *area};
}

// One side of "first:second": a reference to one sheet's cells, or
// another defined name when names are given. Nothing when it is neither.
std::optional<DefinedName> side_of(std::string_view text, const std::vector<std::string>& sheet_names,
                                   const NameLookup* names) {
  if (sheet::find_unquoted(text, '!') != std::string_view::npos) {
    const auto reference = split_reference(text);
    const auto area = reference ? area_of(*reference, sheet_names) : std::nullopt;
    if (!area) return std::nullopt;
    DefinedName side;
    side.kind = Kind::Area;
    side.sheet = area->first;
    side.area = area->second;
    return side;
  }
  const DefinedName* named = names ? names->find(text) : nullptr;
  if (!named) return std::nullopt;
  return *named;
}

// "first:second", the range operator between two references or names
// ("Sheet!A1:Sheet!C3", "Start:End"): the area that bounds both when both
// are areas of one sheet. Nothing when the text is not of that shape.
std::optional<DefinedName> range_of_two(std::string_view text, const std::vector<std::string>& sheet_names,
                                        const NameLookup* names) {
  for (size_t colon = sheet::find_unquoted(text, ':'); colon != std::string_view::npos;
       colon = sheet::find_unquoted(text, ':', colon + 1)) {
    const auto first = side_of(trim(text.substr(0, colon)), sheet_names, names);
    const auto second = first ? side_of(trim(text.substr(colon + 1)), sheet_names, names) : std::nullopt;
    if (first && second) return range_of(*first, *second);
  }
  return std::nullopt;
}

}  // namespace

DefinedName classify_reference(std::string name, std::string_view formula,
                               const std::vector<std::string>& sheet_names, const NameLookup* names) {
  DefinedName result;
  result.name = std::move(name);
  result.kind = Kind::Other;

  std::string_view text = trim(formula);
  if (text.starts_with('=')) text = trim(text.substr(1));
  if (text.empty() || text.find("#REF!") != std::string_view::npos) return result;
  if (text.starts_with('(') && text.ends_with(')')) text = trim(text.substr(1, text.size() - 2));

  // A list of references is several areas (joined by ',', or by '~' as
  // LibreOffice writes a union); anything with a function call, an
  // operator or a constant is a formula.
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t comma = std::min(sheet::find_unquoted(text, ',', start), sheet::find_unquoted(text, '~', start));
    parts.push_back(trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() == 1) {
    if (auto range = range_of_two(parts[0], sheet_names, names)) {
      range->name = std::move(result.name);
      return *range;
    }
  }
  std::vector<Reference> references;
  for (const auto part : parts) {
    auto r = split_reference(part);
    if (!r) return result;
    for (const char c : r->cells)
      if (!(c == '$' || c == ':' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
        return result;
    references.push_back(std::move(*r));
  }
  if (std::any_of(references.begin(), references.end(), [](const Reference& r) { return r.external; })) {
    result.kind = Kind::External;
    return result;
  }
  if (references.size() > 1 || references[0].three_d) {
    result.kind = Kind::MultipleAreas;
    return result;
  }

  const auto area = area_of(references[0], sheet_names);
  if (!area) return result;
  result.kind = Kind::Area;
  result.sheet = area->first;
  result.area = area->second;
  return result;
}

}  // namespace vers::engine::xlsx
