#include "engine/xlsx/defined_name_reference.h"

#include <algorithm>
#include <optional>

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
  const auto first = sheet::parse_a1_point(r.cells.substr(0, colon));
  std::optional<sheet::A1Point> last;
  if (colon != std::string_view::npos) {
    last = sheet::parse_a1_point(r.cells.substr(colon + 1));
    if (!last) return std::nullopt;
  }
  if (!first) return std::nullopt;
  constexpr uint32_t kSheetRows = 1048576;  // the rows of an Office Open XML sheet
  const auto area = sheet::make_a1_area(*first, last, kSheetRows);
  const auto sheet = std::find(sheet_names.begin(), sheet_names.end(), r.sheet);
  if (!area || sheet == sheet_names.end()) return std::nullopt;
  return std::pair{size_t(sheet - sheet_names.begin()), *area};
}

// "Sheet!A1:Sheet!C3", the range operator between two references of one
// sheet: the area that bounds both.
std::optional<std::pair<size_t, CellArea>> range_of_two(std::string_view text,
                                                        const std::vector<std::string>& sheet_names) {
  const size_t bang = sheet::find_unquoted(text, '!');
  if (bang == std::string_view::npos) return std::nullopt;
  for (size_t colon = sheet::find_unquoted(text, ':', bang); colon != std::string_view::npos;
       colon = sheet::find_unquoted(text, ':', colon + 1)) {
    const auto left = split_reference(trim(text.substr(0, colon)));
    const auto right = split_reference(trim(text.substr(colon + 1)));
    if (!left || !right) continue;
    const auto a = area_of(*left, sheet_names);
    const auto b = area_of(*right, sheet_names);
    if (!a || !b || a->first != b->first) return std::nullopt;
    return std::pair{a->first, CellArea{std::min(a->second.first_row, b->second.first_row),
                                        std::min(a->second.first_col, b->second.first_col),
                                        std::max(a->second.last_row, b->second.last_row),
                                        std::max(a->second.last_col, b->second.last_col)}};
  }
  return std::nullopt;
}

}  // namespace

DefinedName classify_reference(std::string name, std::string_view formula,
                               const std::vector<std::string>& sheet_names) {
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
    if (const auto range = range_of_two(parts[0], sheet_names)) {
      result.kind = Kind::Area;
      result.sheet = range->first;
      result.area = range->second;
      return result;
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
