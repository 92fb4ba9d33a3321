#include "engine/biff/workbook_globals.h"

#include <optional>
#include <utility>

#include "engine/biff/messages.h"
#include "engine/biff/name_formula.h"
#include "engine/biff/record_cursor.h"
#include "engine/biff/record_reader.h"
#include "engine/biff/record_types.h"
#include "engine/cfb/little_endian.h"
#include "engine/limits.h"

namespace vers::engine::biff {
namespace {

constexpr uint16_t kNameBuiltIn = 0x0020;
constexpr size_t kNameHeaderSize = 14;

// What the globals pass keeps of records whose meaning depends on records
// that may come after them (the code page, the external sheets).
struct PendingName {
  size_t offset;              // of the NAME record, for messages
  std::vector<uint8_t> data;  // CONTINUE records joined
};
struct Pending {
  std::vector<Record> sheets;  // BOUNDSHEET
  std::vector<PendingName> names;
  std::vector<std::vector<Record>> external_names;  // EXTERNNAME, per SUPBOOK or EXTERNSHEET
};

SheetInfo read_sheet(std::span<const uint8_t> data, const WorkbookGlobals& g, RecordCursor& cursor) {
  if (data.size() < 7) throw RecordCursor::Truncated{};
  SheetInfo sheet;
  sheet.offset = read_u32(data.data());
  sheet.kind = data[5];  // data[4] is the visibility
  cursor.start({data.subspan(6)});
  if (g.version == BiffVersion::Biff8)
    cursor.read_unicode_string(false, sheet.name);
  else
    cursor.read_codepage_chars(cursor.u8(), g.codepage, sheet.name);
  return sheet;
}

// One NAME record's name.
struct NameRecord {
  std::string name;
  bool workbook_wide = false;  // a user's name of the whole workbook
  uint16_t sheet_number = 0;   // the sheet whose own name it is, from 1; 0 for the workbook's
  std::span<const uint8_t> formula;  // the formula's tokens, then what follows them
  size_t formula_size = 0;           // of the tokens
};

// Reads a NAME record, and what it refers to into target. Built-in names
// (print areas, filters ...) are not workbook-wide names, so they never
// shadow a user's.
NameRecord read_name(std::span<const uint8_t> data, const ExternSheets& ext, const WorkbookGlobals& g,
                     RecordCursor& cursor, NameTarget& target) {
  if (data.size() < kNameHeaderSize) throw RecordCursor::Truncated{};
  const uint16_t flags = read_u16(data.data());
  const size_t chars = data[3];
  const size_t formula_size = read_u16(data.data() + 4);
  const uint16_t sheet_number = read_u16(data.data() + 8);  // 1-based; 0 for the workbook

  NameRecord name;
  name.workbook_wide = !(flags & kNameBuiltIn) && sheet_number == 0;
  size_t text_bytes = chars;
  cursor.start({data.subspan(kNameHeaderSize)});
  if (g.version == BiffVersion::Biff8) {
    const bool high_byte = (cursor.u8() & 0x01) != 0;
    cursor.read_chars(chars, high_byte, name.name);
    text_bytes = 1 + chars * (high_byte ? 2 : 1);
  } else {
    cursor.read_codepage_chars(chars, g.codepage, name.name);
  }
  const std::span<const uint8_t> formula = data.subspan(kNameHeaderSize + text_bytes);
  if (formula.size() < formula_size) throw RecordCursor::Truncated{};
  target = classify_name_formula(formula.first(formula_size), g.version, ext, g.sheets.size());
  name.sheet_number = sheet_number;
  name.formula = formula;
  name.formula_size = formula_size;
  return name;
}

// The name an EXTERNNAME record gives (after its options and a reserved
// word or two); an empty text when it is cut short.
std::string read_external_name(const Record& r, const WorkbookGlobals& g, RecordCursor& cursor) {
  std::string name;
  try {
    cursor.start({r.data});
    cursor.skip(6);
    const size_t chars = cursor.u8();
    if (g.version == BiffVersion::Biff8)
      cursor.read_chars(chars, (cursor.u8() & 0x01) != 0, name);
    else
      cursor.read_codepage_chars(chars, g.codepage, name);
  } catch (const RecordCursor::Truncated&) {
    name.clear();
  }
  return name;
}

}  // namespace

BiffVersion version_of_bof(const Record& bof, const std::string& book) {
  if (bof.type == record::kBofBiff2 || bof.type == record::kBofBiff3 || bof.type == record::kBofBiff4)
    throw_old_format(book);
  if (bof.type != record::kBof || bof.data.size() < 4)
    throw_damaged(book, "поток книги не начинается с записи BOF");
  switch (read_u16(bof.data.data())) {
    case 0x0600: return BiffVersion::Biff8;
    case 0x0500: return BiffVersion::Biff5;
    case 0x0200:
    case 0x0300:
    case 0x0400: throw_old_format(book);
    default:  // some writers leave the version out: a BIFF8 BOF is the longer one
      return bof.data.size() >= 16 ? BiffVersion::Biff8 : BiffVersion::Biff5;
  }
}

WorkbookGlobals read_workbook_globals(std::span<const uint8_t> stream, const std::string& book) {
  WorkbookGlobals g;
  RecordReader reader(stream, 0, book);
  Record r;
  if (!reader.next(r)) throw_damaged(book, "поток книги пуст");
  g.version = version_of_bof(r, book);
  const bool biff8 = g.version == BiffVersion::Biff8;

  Pending pending;
  ExternSheets ext;
  RecordCursor cursor;
  try {
    for (;;) {
      if (!reader.next(r) || r.type == record::kEof) break;
      switch (r.type) {
        case record::kFilePass:
          // The records after this one were decrypted before the reader saw
          // the stream (crypto::WorkbookStream).
          break;
        case record::kCodePage:
          if (r.data.size() >= 2) g.codepage = read_u16(r.data.data());
          if (g.codepage == 32769) g.codepage = 1252;  // the old number of windows-1252
          break;
        case record::kBoundSheet:
          pending.sheets.push_back(r);
          limits::check_count(book, pending.sheets.size(), limits::kMaxSheets, "листов");
          break;
        case record::kSst: {
          std::vector<Record> records{r};
          uint16_t next_type = 0;
          Record continued;
          while (reader.peek_type(next_type) && next_type == record::kContinue && reader.next(continued))
            records.push_back(continued);
          g.strings.read(std::move(records), book);
          break;
        }
        case record::kSupBook:
          // This workbook's own SUPBOOK is 4 bytes: its sheet count, 0x0401.
          ext.supbook_is_own.push_back(r.data.size() == 4 && read_u16(r.data.data() + 2) == 0x0401);
          pending.external_names.emplace_back();
          break;
        case record::kExternName:
          if (!pending.external_names.empty()) {
            pending.external_names.back().push_back(r);
            limits::check_count(book, pending.external_names.back().size(), limits::kMaxDefinedNames, "внешних имён");
          }
          break;
        case record::kExternSheet:
          if (biff8) {
            cursor.start(r, reader);
            const size_t count = cursor.u16();
            for (size_t i = 0; i < count; ++i) {
              ExternSheets::Biff8Entry e;
              e.supbook = cursor.u16();
              e.first_sheet = cursor.u16();
              e.last_sheet = cursor.u16();
              ext.biff8.push_back(e);
            }
          } else {
            // Length, then the encoded document: 2, 3 or 4 first mean a
            // sheet of this workbook (or the workbook itself).
            const bool own = r.data.size() >= 2 && r.data[1] >= 0x02 && r.data[1] <= 0x04;
            ext.biff5_is_own.push_back(own);
            pending.external_names.emplace_back();
            limits::check_count(book, pending.external_names.size(), limits::kMaxDefinedNames, "внешних ссылок");
          }
          break;
        case record::kName: {
          cursor.start(r, reader);
          PendingName& name = pending.names.emplace_back(PendingName{r.offset, {}});
          limits::check_count(book, pending.names.size(), limits::kMaxDefinedNames, "имён");
          while (!cursor.at_end()) name.data.push_back(cursor.u8());
          break;
        }
        default:
          break;
      }
    }
    for (const Record& sheet : pending.sheets) {
      r = sheet;
      g.sheets.push_back(read_sheet(sheet.data, g, cursor));
    }
    // Every NAME record is read first: a name made with the range operator
    // may name another that comes after it.
    std::vector<NameRecord> names;
    std::vector<NameTarget> targets;
    for (const PendingName& name : pending.names) {
      r.type = record::kName;
      r.offset = name.offset;
      names.push_back(read_name(name.data, ext, g, cursor, targets.emplace_back()));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      NameRecord& name = names[i];
      WrittenName& written = g.name_records.emplace_back();
      written.name = name.name;
      if (name.sheet_number > 0) written.sheet = name.sheet_number - 1;
      written.formula.text.assign(name.formula.begin(), name.formula.end());
      written.formula.tokens = uint32_t(name.formula_size);
      if (!name.workbook_wide) continue;
      DefinedName& defined = g.names.emplace_back(resolve_range(targets[i], targets));
      defined.name = std::move(name.name);
    }
    for (const std::vector<Record>& list : pending.external_names) {
      std::vector<std::string>& external = g.external_names.emplace_back();
      for (const Record& external_name : list) external.push_back(read_external_name(external_name, g, cursor));
    }
    g.extern_sheets = std::move(ext);
  } catch (const RecordCursor::Truncated&) {
    throw_damaged(book, describe_record(r.type, r.offset) + " обрезана");
  }
  return g;
}

}  // namespace vers::engine::biff
