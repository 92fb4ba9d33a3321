#include "engine/biff/name_formula.h"

#include <algorithm>

#include "engine/cfb/little_endian.h"
#include "engine/name_range.h"

namespace vers::engine::biff {
namespace {

// Formula tokens, by their base number (the class bits masked off).
constexpr uint8_t kUnion = 0x10;
constexpr uint8_t kRange = 0x11;
constexpr uint8_t kParen = 0x15;
constexpr uint8_t kMemArea = 0x26;
constexpr uint8_t kMemErr = 0x27;
constexpr uint8_t kMemNoMem = 0x28;
constexpr uint8_t kName = 0x23;
constexpr uint8_t kMemFunc = 0x29;
constexpr uint8_t kMemAreaN = 0x2E;
constexpr uint8_t kMemNoMemN = 0x2F;
constexpr uint8_t kRef3d = 0x3A;
constexpr uint8_t kArea3d = 0x3B;
constexpr uint8_t kRefErr3d = 0x3C;
constexpr uint8_t kAreaErr3d = 0x3D;

struct Reference {
  bool own = false;
  bool deleted = false;
  int first_sheet = 0;
  int last_sheet = 0;
  CellArea area;
};

// Reads a 3-D reference token's operand; false when it is cut short.
bool read_reference(std::span<const uint8_t> t, size_t& pos, uint8_t base, BiffVersion version,
                    const ExternSheets& ext, Reference& ref) {
  const bool is_area = base == kArea3d || base == kAreaErr3d;
  ref.deleted = base == kRefErr3d || base == kAreaErr3d;
  if (version == BiffVersion::Biff8) {
    const size_t size = is_area ? 10 : 6;
    if (t.size() - pos < size) return false;
    const uint8_t* p = t.data() + pos;
    pos += size;
    const uint16_t ixti = read_u16(p);
    if (ixti >= ext.biff8.size()) {
      ref.own = ref.deleted = true;
      return true;
    }
    const ExternSheets::Biff8Entry& xti = ext.biff8[ixti];
    const bool known = xti.supbook < ext.supbook_is_own.size();
    ref.own = !known || ext.supbook_is_own[xti.supbook];
    if (!known) ref.deleted = true;
    // 0xFFFE is the workbook itself, 0xFFFF a deleted sheet: no area there.
    if (xti.first_sheet >= 0xFFFE || xti.last_sheet >= 0xFFFE) ref.deleted = true;
    ref.first_sheet = xti.first_sheet;
    ref.last_sheet = xti.last_sheet;
    if (is_area) {
      ref.area = {read_u16(p + 2), static_cast<uint32_t>(read_u16(p + 6) & 0x3FFF), read_u16(p + 4),
                  static_cast<uint32_t>(read_u16(p + 8) & 0x3FFF)};
    } else {
      const uint32_t row = read_u16(p + 2), col = read_u16(p + 4) & 0x3FFF;
      ref.area = {row, col, row, col};
    }
    return true;
  }
  // BIFF5: EXTERNSHEET index (negative: this workbook), 8 unused bytes,
  // first and last sheet, then rows with flags in their top bits and
  // 8-bit columns.
  const size_t size = is_area ? 20 : 17;
  if (t.size() - pos < size) return false;
  const uint8_t* p = t.data() + pos;
  pos += size;
  const int16_t ixals = static_cast<int16_t>(read_u16(p));
  const bool known = ixals < 0 || (ixals > 0 && size_t(ixals) <= ext.biff5_is_own.size());
  ref.own = ixals < 0 || !known || ext.biff5_is_own[ixals - 1];
  ref.first_sheet = static_cast<int16_t>(read_u16(p + 10));
  ref.last_sheet = static_cast<int16_t>(read_u16(p + 12));
  if (!known || ref.first_sheet < 0 || ref.last_sheet < 0) ref.deleted = true;
  if (is_area) {
    ref.area = {static_cast<uint32_t>(read_u16(p + 14) & 0x3FFF), p[18],
                static_cast<uint32_t>(read_u16(p + 16) & 0x3FFF), p[19]};
  } else {
    const uint32_t row = read_u16(p + 14) & 0x3FFF, col = p[16];
    ref.area = {row, col, row, col};
  }
  return true;
}

// What a name made of the references, joined by unions, refers to.
NameTarget classify_references(const std::vector<Reference>& refs, size_t sheet_count) {
  const NameTarget other;
  // Into another workbook, whatever its sheets (a writer that cannot find
  // them marks them deleted).
  if (std::any_of(refs.begin(), refs.end(), [](const Reference& r) { return !r.own; }))
    return {DefinedName::Kind::External, 0, {}, {}};
  if (std::any_of(refs.begin(), refs.end(), [](const Reference& r) { return r.deleted; })) return other;
  const Reference& ref = refs.front();
  if (refs.size() > 1 || ref.first_sheet != ref.last_sheet) return {DefinedName::Kind::MultipleAreas, 0, {}, {}};
  if (size_t(ref.first_sheet) >= sheet_count) return other;
  CellArea area = ref.area;
  if (area.first_row > area.last_row) std::swap(area.first_row, area.last_row);
  if (area.first_col > area.last_col) std::swap(area.first_col, area.last_col);
  return {DefinedName::Kind::Area, size_t(ref.first_sheet), area, {}};
}

DefinedName as_defined_name(const NameTarget& target) {
  DefinedName name;
  name.kind = target.kind;
  name.sheet = target.sheet;
  name.area = target.area;
  return name;
}

// One operand of the formula: a reference, or another defined name.
struct Operand {
  uint16_t name = 0;  // the NAME record, from 1; 0 for a reference
  Reference reference;
};

}  // namespace

NameTarget classify_name_formula(std::span<const uint8_t> t, BiffVersion version, const ExternSheets& ext,
                                 size_t sheet_count) {
  const NameTarget other;
  std::vector<Operand> operands;
  size_t unions = 0;
  size_t ranges = 0;
  for (size_t pos = 0; pos < t.size();) {
    const uint8_t token = t[pos++];
    if (token == kUnion) {
      ++unions;
      continue;
    }
    if (token == kRange) {
      ++ranges;
      continue;
    }
    if (token == kParen) continue;
    if (token < 0x20 || token >= 0x80) return other;  // an operator or a constant
    const uint8_t base = (token & 0x1F) | 0x20;
    size_t skip = 0;
    switch (base) {
      case kMemArea:
      case kMemErr:
      case kMemNoMem:
        skip = 6;  // they wrap the references that follow them
        break;
      case kMemFunc:
      case kMemAreaN:
      case kMemNoMemN:
        skip = 2;
        break;
      case kName: {
        // The NAME record's number, then unused bytes: 2 in BIFF8, 12 in BIFF5.
        const size_t size = version == BiffVersion::Biff8 ? 4 : 14;
        if (t.size() - pos < size) return other;
        operands.push_back({read_u16(t.data() + pos), {}});
        if (operands.back().name == 0) return other;
        pos += size;
        continue;
      }
      case kRef3d:
      case kArea3d:
      case kRefErr3d:
      case kAreaErr3d: {
        Operand operand;
        if (!read_reference(t, pos, base, version, ext, operand.reference)) return other;
        operands.push_back(operand);
        continue;
      }
      default:
        return other;  // a function, a reference without a sheet ...
    }
    if (t.size() - pos < skip) return other;
    pos += skip;
  }
  // "first:second", the range operator between two operands: the area
  // that bounds both, once a side that names another name is known.
  if (ranges == 1 && unions == 0 && operands.size() == 2) {
    NameTarget range;
    for (const Operand& operand : operands) {
      RangeSide& side = range.sides.emplace_back();
      side.name = operand.name;
      if (!operand.name) side.reference = as_defined_name(classify_references({operand.reference}, sheet_count));
    }
    if (operands[0].name || operands[1].name) return range;
    const DefinedName area = range_of(range.sides[0].reference, range.sides[1].reference);
    return {area.kind, area.sheet, area.area, {}};
  }
  if (operands.empty() || ranges != 0 || unions + 1 != operands.size()) return other;
  std::vector<Reference> refs;
  for (const Operand& operand : operands) {
    if (operand.name) return other;  // a name among others
    refs.push_back(operand.reference);
  }
  return classify_references(refs, sheet_count);
}

DefinedName resolve_range(const NameTarget& target, const std::vector<NameTarget>& all) {
  if (target.sides.size() != 2) return as_defined_name(target);
  DefinedName sides[2];
  for (size_t i = 0; i < 2; ++i) {
    const RangeSide& side = target.sides[i];
    if (!side.name) {
      sides[i] = side.reference;
    } else if (side.name <= all.size()) {
      sides[i] = as_defined_name(all[side.name - 1u]);  // a range of names there is Other
    }
  }
  return range_of(sides[0], sides[1]);
}

}  // namespace vers::engine::biff
