#include "engine/ods/ods_range_address.h"

#include <algorithm>
#include <optional>

#include "engine/name_range.h"
#include "engine/sheet/a1_reference.h"

namespace vers::engine::ods {
namespace {

using Kind = DefinedName::Kind;

// One end of a range: "$Sheet.$A$1", "'Sheet name'.A1" or ".$C$3".
struct Point {
  std::optional<std::string> sheet;  // absent when the text names none
  A1Point cell;
};

std::optional<Point> parse_point(std::string_view text) {
  Point point;
  size_t pos = 0;
  if (pos < text.size() && text[pos] == '$') ++pos;
  const size_t dot = sheet::find_unquoted(text, '.', pos);
  if (dot != std::string_view::npos) {
    std::string sheet;
    if (pos < text.size() && text[pos] == '\'') {
      if (!sheet::read_quoted_name(text, pos, sheet) || pos != dot) return std::nullopt;
    } else {
      sheet = std::string(text.substr(pos, dot - pos));
    }
    if (!sheet.empty()) point.sheet = std::move(sheet);
    pos = dot + 1;
  } else {
    pos = 0;  // no sheet: the '$' belongs to the column
  }
  const auto cell = parse_a1_point(text.substr(pos));
  if (!cell || !cell->row || !cell->col) return std::nullopt;
  point.cell = *cell;
  return point;
}

// Finds the first c at or after pos outside single quotes and brackets;
// npos when there is none.
size_t find_outside_brackets(std::string_view text, char c, size_t pos = 0) {
  int depth = 0;
  for (bool quoted = false; pos < text.size(); ++pos) {
    const char at = text[pos];
    if (at == '\'') quoted = !quoted;  // '' inside quotes turns it off and on again
    if (quoted) continue;
    if (at == '[') ++depth;
    if (at == ']') --depth;
    if (at == c && depth == 0) return pos;
  }
  return std::string_view::npos;
}

// One side of "first:second": a bracketed reference ("[$Sheet.$A$1]"), or
// another defined name when names are given. Nothing when it is neither.
std::optional<DefinedName> side_of(std::string_view text, const std::vector<std::string>& sheet_names,
                                   const NameLookup* names) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    const std::string_view inside = text.substr(1, text.size() - 2);
    if (sheet::find_unquoted(inside, ']') != std::string_view::npos) return std::nullopt;
    return classify_range_address({}, inside, sheet_names);
  }
  const DefinedName* named = names ? names->find(text) : nullptr;
  if (!named) return std::nullopt;
  return *named;
}

}  // namespace

DefinedName classify_range_address(std::string name, std::string_view address,
                                   const std::vector<std::string>& sheet_names) {
  DefinedName result;
  result.name = std::move(name);
  result.kind = Kind::Other;

  // Trim the blanks around, then a blank outside quotes separates ranges.
  while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
  while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
  if (address.empty() || address.find("#REF!") != std::string_view::npos) return result;
  if (sheet::find_unquoted(address, ' ') != std::string_view::npos) {
    result.kind = Kind::MultipleAreas;
    return result;
  }
  if (sheet::find_unquoted(address, '#') != std::string_view::npos) {
    result.kind = Kind::External;
    return result;
  }

  const size_t colon = sheet::find_unquoted(address, ':');
  const auto first = parse_point(address.substr(0, colon));
  std::optional<Point> last;
  if (colon != std::string_view::npos) {
    last = parse_point(address.substr(colon + 1));
    if (!last) return result;
  }
  if (!first || !first->sheet) return result;
  if (last && last->sheet && *last->sheet != *first->sheet) {
    result.kind = Kind::MultipleAreas;  // a range across sheets
    return result;
  }
  const auto sheet = std::find(sheet_names.begin(), sheet_names.end(), *first->sheet);
  if (sheet == sheet_names.end()) return result;
  const auto area = sheet::make_a1_area(first->cell, last ? std::optional(last->cell) : std::nullopt);
  if (!area) return result;
  result.kind = Kind::Area;
  result.sheet = size_t(sheet - sheet_names.begin());
  result.area = *area;
  return result;
}

DefinedName classify_expression(std::string name, std::string_view expression,
                                const std::vector<std::string>& sheet_names, const NameLookup* names) {
  if (expression.starts_with("of:")) expression.remove_prefix(3);
  if (expression.starts_with('=')) expression.remove_prefix(1);
  // "first:second", the range operator between two references or names:
  // the area that bounds both.
  const size_t colon = find_outside_brackets(expression, ':');
  if (colon != std::string_view::npos && find_outside_brackets(expression, '~') == std::string_view::npos) {
    const auto first = side_of(expression.substr(0, colon), sheet_names, names);
    const auto second = side_of(expression.substr(colon + 1), sheet_names, names);
    DefinedName range = first && second ? range_of(*first, *second) : DefinedName{};
    range.name = std::move(name);
    return range;
  }
  // Split at the union operator '~' outside quotes; each piece must be one
  // bracketed reference.
  std::vector<DefinedName> pieces;
  for (size_t start = 0;;) {
    const size_t tilde = sheet::find_unquoted(expression, '~', start);
    std::string_view piece =
        expression.substr(start, tilde == std::string_view::npos ? std::string_view::npos : tilde - start);
    if (piece.size() < 2 || piece.front() != '[' || piece.back() != ']' ||
        sheet::find_unquoted(piece.substr(1, piece.size() - 2), ']') != std::string_view::npos) {
      DefinedName other;
      other.name = std::move(name);
      return other;
    }
    pieces.push_back(classify_range_address(name, piece.substr(1, piece.size() - 2), sheet_names));
    if (tilde == std::string_view::npos) break;
    start = tilde + 1;
  }
  if (pieces.size() == 1) return pieces.front();
  DefinedName result;
  result.name = std::move(name);
  const bool external = std::any_of(pieces.begin(), pieces.end(), [](const DefinedName& p) { return p.kind == Kind::External; });
  result.kind = external ? Kind::External : Kind::MultipleAreas;
  return result;
}

}  // namespace vers::engine::ods
