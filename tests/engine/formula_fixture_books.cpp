/*
 * Reads the fixture workbooks (OpenDocument, Office Open XML and BIFF) into a FixtureBook of
 * sheets, defined names and cells, where each cell has its formula source and its saved result.
 * The ODS and XLSX readers unzip members with minizip and walk their XML with expat. The XLS
 * reader finds the workbook stream in the compound file and reads its records, keeping the globals
 * in a FixtureContext that answers the BIFF decoder's questions about sheets and names. Formulas
 * are parsed lazily by FixtureBook::parsed and cached per cell. same_result and value_from_note
 * let the tests compare computed results with the saved ones, or with values written as text.
 */
#include "formula_fixture_books.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine/case_fold.h"
#include "engine/codepage.h"
#include "engine/formula/text_parser.h"
#include "engine/workbook.h"
#include "formula_memory_book.h"

namespace vers::engine::formula_test {

using formula::ErrorCode;
using formula::SheetSpan;

// ------------------------------------------------------------- FixtureBook

std::optional<CellArea> FixtureBook::used_area(size_t sheet) { return formula::used_area_of(cells_, sheet); }

// Returns nullptr for a cell the fixture never stored, so callers must check before use.
const FixtureCell* FixtureBook::find(size_t sheet, uint32_t row, uint32_t col) const {
  const auto it = cells_.find({sheet, row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

// Parses a formula only on its first request and caches it by (sheet, row, col). The key must be
// in cells_ because at() throws otherwise; array members therefore ask for their anchor, which the
// readers always store.
const ParsedFormula& FixtureBook::parsed(size_t sheet, uint32_t row, uint32_t col) {
  const auto key = std::make_tuple(sheet, row, col);
  if (const auto it = parsed_.find(key); it != parsed_.end()) return it->second;
  const FixtureCell& cell = cells_.at(key);
  ParsedFormula out;
  switch (syntax_) {
    case Syntax::Excel:
      out = formula::parse_excel_formula(cell.formula_text, sheets_);
      break;
    case Syntax::OpenFormula:
      out = formula::parse_openformula(cell.formula_text, sheets_);
      break;
    case Syntax::Biff8:
    case Syntax::Biff5: {
      formula::BiffFormula input;
      input.tokens = cell.tokens;
      input.extra = cell.extra;
      input.dialect = syntax_ == Syntax::Biff8 ? formula::BiffDialect::Biff8 : formula::BiffDialect::Biff5;
      input.codepage = codepage_;
      input.row = row;
      input.col = col;
      // Passed on so that relative parts of 3-D references in a shared formula count from this
      // cell, not from A1.
      input.shared = cell.shared_tokens;
      formula::DecodedBiffFormula decoded = formula::decode_biff_formula(input, *biff_context_);
      out = std::move(decoded.formula);
      // A pointer formula still here means read_xls_fixture found no SHRFMLA or ARRAY group for
      // its anchor. The error text makes the evaluator report the cell as not computed instead of
      // using an empty expression.
      if (decoded.kind == formula::DecodedBiffFormula::Kind::SharedFormula) out.error = "shared formula not resolved";
      break;
    }
  }
  return parsed_.emplace(key, std::move(out)).first->second;
}

// An absent cell gives a default CellContent. Every present cell keeps its own saved result, but a
// member of an array points at the anchor's formula together with the anchor's position.
CellContent FixtureBook::cell(size_t sheet, uint32_t row, uint32_t col) {
  CellContent content;
  const FixtureCell* c = find(sheet, row, col);
  if (!c) return content;
  content.saved = c->saved;
  if (c->in_array) {
    content.in_array = true;
    content.array_row = c->array_row;
    content.array_col = c->array_col;
    content.formula = &parsed(sheet, c->array_row, c->array_col);
  } else if (c->has_formula) {
    content.formula = &parsed(sheet, row, col);
  }
  return content;
}

// Linear search that ignores case, so the first stored name matching "СТАВКА" or "ставка" wins.
// The scope argument is not used, so local and global names of the same text are not told apart.
const ParsedFormula* FixtureBook::defined_name(std::string_view name, size_t) {
  for (const auto& [n, f] : names_)
    if (equal_ignoring_case(n, name)) return &f;
  return nullptr;
}

// Matches sheet names exactly. An unknown name adds a test failure but returns sheet 0, so the
// test goes on and reports further problems.
size_t FixtureBook::sheet_index(std::string_view name) const {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i] == name) return i;
  ADD_FAILURE() << "no sheet " << name;
  return 0;
}

// ------------------------------------------------------------ comparisons

FormulaValue value_from_note(std::string_view text) {
  // The order of checks decides the type. "\"12\"" is the text 12; TRUE and FALSE are booleans; an
  // error text such as "#N/A" is an error. "12" is a number only if strtod uses every character,
  // so "12x" stays text. An empty note also falls through to empty text.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return FormulaValue::text(std::string(text.substr(1, text.size() - 2)));
  if (text == "TRUE" || text == "FALSE") return FormulaValue::boolean(text == "TRUE");
  if (const auto code = formula::error_from_text(text)) return FormulaValue::error(*code);
  char* end = nullptr;
  const std::string s(text);
  const double v = std::strtod(s.c_str(), &end);
  if (!s.empty() && end == s.c_str() + s.size()) return FormulaValue::number(v);
  return FormulaValue::text(s);
}

namespace {

// %.14e prints one digit before the point and fourteen after, which is fifteen significant digits.
// For example, 0.1+0.2 (0.30000000000000004) and 0.3 both print as 3.00000000000000e-01. Mapping v
// == 0 to 0.0 makes −0.0 print the same as 0.0.
std::string fifteen_digits(double v) {
  char out[40];
  std::snprintf(out, sizeof out, "%.14e", v == 0 ? 0.0 : v);
  return out;
}

}  // namespace

// Values of different kinds never match. Numbers match exactly or to fifteen significant digits.
// Any two NotComputed values match whatever their reasons are, and every other kind uses
// operator==.
bool same_result(const FormulaValue& a, const FormulaValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case FormulaValue::Kind::Number:
      return a.as_number() == b.as_number() || fifteen_digits(a.as_number()) == fifteen_digits(b.as_number());
    case FormulaValue::Kind::NotComputed:
      return true;
    default:
      return a == b;
  }
}

// -------------------------------------------------------------------- zip

std::string zip_member(const std::filesystem::path& archive, const std::string& member, bool required) {
  // Returns an empty string when the archive or member cannot be read. If required is false, a
  // missing member is silent, which lets callers probe for optional parts such as the shared
  // strings table.
  std::string out;
  unzFile zip = unzOpen64(archive.string().c_str());
  if (!zip) {
    ADD_FAILURE() << "cannot open " << archive;
    return out;
  }
  // The member is opened only after it is found, so a missing member never reaches
  // unzOpenCurrentFile.
  if (unzLocateFile(zip, member.c_str(), 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
    if (required) ADD_FAILURE() << "no member " << member << " in " << archive;
  } else {
    char buffer[65536];
    // Reads in 64 KiB pieces until the library returns 0 at the end or a negative error. On an
    // error the text read so far is kept.
    for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return out;
}

// -------------------------------------------------------------------- XML

namespace {

using Attributes = std::map<std::string, std::string>;

// Calls the handlers for each element start, end and text of a document.
struct XmlWalk {
  // Each handler defaults to doing nothing, so a walk sets only the ones it needs.
  std::function<void(const std::string&, const Attributes&)> start = [](const std::string&, const Attributes&) {};
  std::function<void(const std::string&)> end = [](const std::string&) {};
  std::function<void(std::string_view)> text = [](std::string_view) {};

  // Parses the whole document in one call marked final, with this object as user data so the C
  // callbacks can reach the handlers. A parse error adds a non-fatal test failure; handlers may
  // already have run for the part before the error.
  void run(const std::string& document) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, this);
    XML_SetElementHandler(
        parser,
        [](void* self, const XML_Char* name, const XML_Char** attrs) {
          Attributes a;
          // expat passes attributes as a null-ended array alternating name and value, hence the
          // step of two.
          for (size_t i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
          static_cast<XmlWalk*>(self)->start(name, a);
        },
        [](void* self, const XML_Char* name) { static_cast<XmlWalk*>(self)->end(name); });
    XML_SetCharacterDataHandler(parser, [](void* self, const XML_Char* s, int n) {
      // Character data may arrive in several pieces for one element, so every handler appends
      // rather than assigns.
      static_cast<XmlWalk*>(self)->text(std::string_view(s, size_t(n)));
    });
    EXPECT_EQ(XML_Parse(parser, document.data(), int(document.size()), 1), XML_STATUS_OK)
        << XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
  }
};

// The fallback is used only when the attribute is absent; an attribute present but empty returns
// "".
std::string attribute(const Attributes& a, const std::string& name, std::string fallback = {}) {
  const auto it = a.find(name);
  return it == a.end() ? fallback : it->second;
}

// "B7" as 0-based row and column.
std::pair<uint32_t, uint32_t> a1_cell(std::string_view a1) {
  // Letters are read in base 26 with A as 1, then digits, and both are made 0-based. "B7" gives
  // column 2 and row 7, so (6, 1); "AA1" gives column 27, so (0, 26). Only upper-case letters are
  // counted correctly.
  uint32_t col = 0, row = 0;
  size_t i = 0;
  for (; i < a1.size() && std::isalpha(static_cast<unsigned char>(a1[i])); ++i) col = col * 26 + uint32_t(a1[i] - 'A' + 1);
  for (; i < a1.size(); ++i) row = row * 10 + uint32_t(a1[i] - '0');
  return {row - 1, col - 1};
}

// An error result as LibreOffice writes it: Excel's error texts, or codes of
// its own ("Err:502", an invalid argument), which it writes into Office Open
// XML as #VALUE!. A circular reference ("Err:522") stays a text that no
// result of vers equals.
FormulaValue error_or_text(const std::string& text) {
  // "Err:502" becomes #VALUE!, while "Err:522" and any text without the prefix are kept as text.
  if (const auto code = formula::error_from_text(text)) return FormulaValue::error(*code);
  if (text.starts_with("Err:") && text != "Err:522") return FormulaValue::error(ErrorCode::Value);
  return FormulaValue::text(text);
}

}  // namespace

// ------------------------------------------------------------ OpenDocument

std::unique_ptr<FixtureBook> read_ods_fixture(const std::filesystem::path& path) {
  // Reads the sheets, named ranges and expressions, and the cells of content.xml, with repeated
  // rows and columns expanded and matrix formulas marked as arrays.
  auto book = std::make_unique<FixtureBook>(FixtureBook::Syntax::OpenFormula);
  // The cell being read: its content, how many columns it repeats over, the size of a matrix
  // formula anchored at it, and whether it is worth storing.
  struct Pending {
    FixtureCell cell;
    uint32_t repeat = 1;
    uint32_t matrix_rows = 0, matrix_cols = 0;
    bool store = false;
  } pending;
  std::string text;
  bool in_text = false;
  // row_repeat belongs to the current table-row element. Every cell in that row is copied into
  // that many rows, and the row counter advances by it when the row ends.
  uint32_t row = 0, col = 0, row_repeat = 1;
  // Anchors of matrix formulas as (sheet, top, left, rows, columns). Members are marked only after
  // the walk, because a covered cell stored later would otherwise replace its member flags.
  std::vector<std::tuple<size_t, uint32_t, uint32_t, uint32_t, uint32_t>> arrays;
  XmlWalk walk;
  walk.start = [&](const std::string& name, const Attributes& a) {
    if (name == "table:table") {
      // The current sheet is the last one pushed; cells below use sheets_.size() − 1 as their
      // sheet index.
      book->sheets_.push_back(attribute(a, "table:name"));
      row = 0;
    } else if (name == "table:table-row") {
      col = 0;
      // A missing attribute means 1. stoul throws on a non-numeric value.
      row_repeat = uint32_t(std::stoul(attribute(a, "table:number-rows-repeated", "1")));
    } else if (name == "table:table-cell" || name == "table:covered-table-cell") {
      // Reset for each cell, so no value, formula or span from the previous cell carries over.
      pending = {};
      pending.repeat = uint32_t(std::stoul(attribute(a, "table:number-columns-repeated", "1")));
      const std::string formula = attribute(a, "table:formula");
      const std::string type = attribute(a, "office:value-type");
      pending.cell.has_formula = !formula.empty();
      pending.cell.formula_text = formula;
      pending.matrix_rows = uint32_t(std::stoul(attribute(a, "table:number-matrix-rows-spanned", "0")));
      pending.matrix_cols = uint32_t(std::stoul(attribute(a, "table:number-matrix-columns-spanned", "0")));
      // Numeric types take office:value, and booleans take office:boolean-value. Strings take
      // office:string-value only when it is present; otherwise the cell's paragraph text fills the
      // value when the cell ends.
      if (type == "float" || type == "percentage" || type == "currency")
        pending.cell.saved = FormulaValue::number(std::stod(attribute(a, "office:value")));
      else if (type == "boolean")
        pending.cell.saved = FormulaValue::boolean(attribute(a, "office:boolean-value") == "true");
      else if (type == "string" && a.count("office:string-value"))
        pending.cell.saved = FormulaValue::text(attribute(a, "office:string-value"));
      // A cell with neither a value type nor a formula is not stored, but it still moves the
      // column on.
      pending.store = !type.empty() || pending.cell.has_formula;
      // An error result gets empty text as a marker, set after the type checks so that it
      // overrides them. When the cell ends, its displayed text turns the marker into the error.
      if (attribute(a, "calcext:value-type") == "error") pending.cell.saved = FormulaValue::text("");
      text.clear();
    } else if (name == "text:p") {
      // Several paragraphs in one cell are joined with a newline.
      if (!text.empty()) text += '\n';
      in_text = true;
    } else if (name == "text:s") {
      // text:s stands for c spaces, with a default of one.
      text.append(std::stoul(attribute(a, "text:c", "1")), ' ');
    } else if (name == "table:named-range") {
      // The range address is wrapped as an OpenFormula reference, "of:=[...]", so
      // parse_openformula reads it like a formula; a named expression is already a formula.
      book->names_.emplace_back(attribute(a, "table:name"),
                                formula::parse_openformula("of:=[" + attribute(a, "table:cell-range-address") + "]",
                                                           book->sheets_));
    } else if (name == "table:named-expression") {
      book->names_.emplace_back(attribute(a, "table:name"),
                                formula::parse_openformula(attribute(a, "table:expression"), book->sheets_));
    }
  };
  walk.text = [&](std::string_view s) {
    if (in_text) text += s;
  };
  walk.end = [&](const std::string& name) {
    if (name == "text:p") {
      in_text = false;
    } else if (name == "table:table-cell" || name == "table:covered-table-cell") {
      if (pending.store) {
        FixtureCell& cell = pending.cell;
        // The error marker plus a non-empty text becomes an error through error_or_text. A cell
        // with no value but with text or a formula takes its text, which may be empty.
        if (cell.saved.is_text() && cell.saved.as_text().empty() && !text.empty()) cell.saved = error_or_text(text);
        // a formula whose result is empty text has no value type
        else if (cell.saved.is_empty() && (!text.empty() || cell.has_formula)) cell.saved = FormulaValue::text(text);
        // Copies the cell into every repeated position. For example, two repeated rows and three
        // repeated columns store six cells.
        for (uint32_t r = 0; r < row_repeat; ++r)
          for (uint32_t c = 0; c < pending.repeat; ++c) book->cells_[{book->sheets_.size() - 1, row + r, col + c}] = cell;
      }
      // The matrix span is recorded even for a cell that is not stored; its members are created
      // when the walk is done.
      if (pending.matrix_rows > 0) arrays.emplace_back(book->sheets_.size() - 1, row, col, pending.matrix_rows, pending.matrix_cols);
      // Advances by the column repeat for every cell, stored or not, so later cells land in their
      // real columns.
      col += pending.repeat;
    } else if (name == "table:table-row") {
      row += row_repeat;
    }
  };
  walk.run(zip_member(path, "content.xml"));
  for (const auto& [sheet, top, left, rows, cols] : arrays) {
    for (uint32_t r = top; r < top + rows; ++r) {
      for (uint32_t c = left; c < left + cols; ++c) {
        // operator[] creates members that had no stored cell, so each position in the span becomes
        // part of the array.
        FixtureCell& cell = book->cells_[{sheet, r, c}];
        cell.in_array = true;
        cell.array_row = top;
        cell.array_col = left;
      }
    }
  }
  return book;
}

// ------------------------------------------------------- Office Open XML

std::unique_ptr<FixtureBook> read_xlsx_fixture(const std::filesystem::path& path) {
  // Reads workbook.xml for sheets and names, the relationships for each sheet's part, the optional
  // shared strings table, and then each sheet's cells.
  auto book = std::make_unique<FixtureBook>(FixtureBook::Syntax::Excel);
  // sheet_ids runs parallel to sheets_, and name_names runs parallel to names_text. Entry i of one
  // pair goes with entry i of the other.
  std::vector<std::string> sheet_ids, names_text;
  std::vector<std::string> name_names;
  std::map<std::string, std::string> targets;
  // text and in_text are shared by the workbook and shared-string walks. This works because the
  // walks run one after the other, and each resets them at the elements that start a text.
  std::string text;
  bool in_text = false;

  XmlWalk workbook;
  std::string defined;
  workbook.start = [&](const std::string& name, const Attributes& a) {
    if (name == "sheet") {
      book->sheets_.push_back(attribute(a, "name"));
      sheet_ids.push_back(attribute(a, "r:id"));
    } else if (name == "definedName") {
      defined = attribute(a, "name");
      text.clear();
      in_text = true;
    }
  };
  workbook.text = [&](std::string_view s) {
    if (in_text) text += s;
  };
  workbook.end = [&](const std::string& name) {
    if (name == "definedName") {
      name_names.push_back(defined);
      names_text.push_back(text);
      in_text = false;
    }
  };
  workbook.run(zip_member(path, "xl/workbook.xml"));
  // Names are parsed only after the workbook walk, so that every sheet is already in sheets_
  // whatever the order of the elements.
  for (size_t i = 0; i < name_names.size(); ++i)
    book->names_.emplace_back(name_names[i], formula::parse_excel_formula(names_text[i], book->sheets_));

  XmlWalk relationships;
  relationships.start = [&](const std::string& name, const Attributes& a) {
    // Maps each relationship Id to its Target, so that a sheet's r:id can later find its part.
    if (name == "Relationship") targets[attribute(a, "Id")] = attribute(a, "Target");
  };
  relationships.run(zip_member(path, "xl/_rels/workbook.xml.rels"));

  std::vector<std::string> strings;
  XmlWalk shared;
  shared.start = [&](const std::string& name, const Attributes&) {
    // Rich text in one si has several t runs; they add up into one string because text is cleared
    // only when a new si starts.
    if (name == "si") text.clear();
    if (name == "t") in_text = true;
  };
  shared.text = [&](std::string_view s) {
    if (in_text) text += s;
  };
  shared.end = [&](const std::string& name) {
    if (name == "t") in_text = false;
    if (name == "si") strings.push_back(text);
  };
  // openpyxl writes its texts inline, without a table of shared strings
  if (const std::string table = zip_member(path, "xl/sharedStrings.xml", false); !table.empty()) shared.run(table);

  for (size_t sheet = 0; sheet < sheet_ids.size(); ++sheet) {
    FixtureCell cell;
    std::string type, value, array_ref;
    std::pair<uint32_t, uint32_t> at;
    bool in_formula = false, in_value = false;
    XmlWalk cells;
    cells.start = [&](const std::string& name, const Attributes& a) {
      if (name == "c") {
        // A fresh cell for each c element. With no t attribute the type is "n", a number.
        cell = {};
        at = a1_cell(attribute(a, "r"));
        type = attribute(a, "t", "n");
        value.clear();
        array_ref.clear();
      } else if (name == "f") {
        cell.has_formula = true;
        in_formula = true;
        // Only the anchor of an array formula carries t="array" and the ref of its range.
        if (attribute(a, "t") == "array") array_ref = attribute(a, "ref");
      } else if (name == "v" || name == "t") {
        in_value = true;
      }
    };
    cells.text = [&](std::string_view s) {
      if (in_formula) cell.formula_text += s;
      if (in_value) value += s;
    };
    cells.end = [&](const std::string& name) {
      if (name == "f") in_formula = false;
      if (name == "v" || name == "t") in_value = false;
      if (name != "c") return;
      // Shared strings are looked up by index, and at() throws on an index outside the table. str
      // and inlineStr are taken as text; b is true only for "1"; e goes through error_or_text.
      // Anything else with a value is a number, and a cell with no value keeps an empty saved
      // result.
      if (type == "s") cell.saved = FormulaValue::text(strings.at(std::stoul(value)));
      else if (type == "str" || type == "inlineStr") cell.saved = FormulaValue::text(value);
      else if (type == "b") cell.saved = FormulaValue::boolean(value == "1");
      else if (type == "e") cell.saved = error_or_text(value);
      else if (!value.empty()) cell.saved = FormulaValue::number(std::stod(value));
      // The cell is stored before its array span is marked, and the span starts at the anchor, so
      // the anchor is also marked as a member.
      book->cells_[{sheet, at.first, at.second}] = cell;
      if (!array_ref.empty()) {
        const size_t colon = array_ref.find(':');
        // A ref without a colon is a single cell, so the span ends at the anchor itself.
        const auto last = a1_cell(colon == std::string::npos ? array_ref : array_ref.substr(colon + 1));
        for (uint32_t r = at.first; r <= last.first; ++r) {
          for (uint32_t c = at.second; c <= last.second; ++c) {
            FixtureCell& member = book->cells_[{sheet, r, c}];
            member.in_array = true;
            member.array_row = at.first;
            member.array_col = at.second;
          }
        }
      }
    };
    // a target is relative to xl/, or absolute from the archive's root
    const std::string& target = targets[sheet_ids[sheet]];
    // "/xl/worksheets/sheet1.xml" loses its leading slash, while "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml".
    cells.run(zip_member(path, target.starts_with("/") ? target.substr(1) : "xl/" + target));
  }
  return book;
}

// ------------------------------------------------------------------- BIFF

namespace {

// Little-endian reads; the caller must make sure that two or four bytes are there.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The workbook stream of a compound file: the header's allocation table,
// the directory, and the stream's chain of sectors. Enough for the
// fixtures, whose workbook streams are large (never in the mini stream).
std::vector<uint8_t> workbook_stream(const std::vector<uint8_t>& file) {
  // Anything shorter than the 512-byte header cannot hold a compound file and gives an empty
  // stream.
  if (file.size() < 512) return {};
  // The header gives the sector size as a power of two; a shift of 9 means 512 bytes and 12 means
  // 4096.
  const size_t sector = size_t(1) << u16(&file[0x1E]);
  // Sectors are numbered from the end of the 512-byte header: with 512-byte sectors, sector 0
  // starts at 512 and sector 3 at 2048.
  auto at = [&](uint32_t s) { return 512 + size_t(s) * sector; };
  std::vector<uint32_t> fat_sectors;
  // The header lists up to 109 sectors of the allocation table. Values from 0xFFFFFFFA up are
  // markers, not sector numbers, and are skipped.
  for (size_t i = 0; i < 109; ++i) {
    const uint32_t s = u32(&file[0x4C + i * 4]);
    if (s < 0xFFFFFFFA) fat_sectors.push_back(s);
  }
  // Each further DIFAT sector lists sector/4 − 1 more table sectors, and its last four bytes name
  // the next one. The walk stops at a marker or at a sector past the end of the file.
  for (uint32_t difat = u32(&file[0x44]); difat < 0xFFFFFFFA && at(difat) + sector <= file.size();) {
    for (size_t i = 0; i + 1 < sector / 4; ++i) {
      const uint32_t s = u32(&file[at(difat) + i * 4]);
      if (s < 0xFFFFFFFA) fat_sectors.push_back(s);
    }
    difat = u32(&file[at(difat) + sector - 4]);
  }
  std::vector<uint32_t> fat;
  for (uint32_t s : fat_sectors)
    for (size_t i = 0; i < sector / 4 && at(s) + sector <= file.size(); ++i) fat.push_back(u32(&file[at(s) + i * 4]));
  // Follows the allocation table from start until size bytes are collected and then cuts to size.
  // A link that is not below fat.size(), such as an end-of-chain marker, ends the walk; the size
  // bound also ends a chain that loops.
  auto chain = [&](uint32_t start, size_t size) {
    std::vector<uint8_t> out;
    for (uint32_t s = start; s < fat.size() && out.size() < size; s = fat[s]) {
      if (at(s) + sector > file.size()) break;
      out.insert(out.end(), file.begin() + std::ptrdiff_t(at(s)), file.begin() + std::ptrdiff_t(at(s) + sector));
    }
    out.resize(std::min(out.size(), size));
    return out;
  };
  // The directory's length is not known, so it is bounded by the size of everything the allocation
  // table can address.
  const std::vector<uint8_t> directory = chain(u32(&file[0x30]), fat.size() * sector);
  for (size_t e = 0; e + 128 <= directory.size(); e += 128) {
    const uint8_t* entry = &directory[e];
    // The name length is in bytes and counts the terminator. For example, "Workbook" is stored as
    // 18 bytes, which gives 9 characters less the terminator, so 8.
    const std::string name = decode_utf16le(entry, u16(entry + 0x40) / 2 > 0 ? u16(entry + 0x40) / 2 - 1 : 0);
    // Either stream name is accepted; the stream is read from its start sector for its recorded
    // size.
    if (name == "Workbook" || name == "Book") return chain(u32(entry + 0x74), u32(entry + 0x78));
  }
  return {};
}

struct Record {
  uint16_t type;
  std::vector<uint8_t> data;
};

// Each record has a two-byte type and a two-byte size before its data. Reading stops at a record
// cut short by the end of the stream, or after the first EOF record, which is kept. That is why
// each sheet can be read from its own offset without running into the next.
std::vector<Record> records_from(const std::vector<uint8_t>& stream, size_t offset) {
  std::vector<Record> out;
  for (size_t pos = offset; pos + 4 <= stream.size();) {
    const uint16_t type = u16(&stream[pos]), size = u16(&stream[pos + 2]);
    if (pos + 4 + size > stream.size()) break;
    out.push_back({type, std::vector<uint8_t>(stream.begin() + std::ptrdiff_t(pos + 4),
                                              stream.begin() + std::ptrdiff_t(pos + 4 + size))});
    pos += 4 + size;
    if (type == 0x000A) break;  // EOF
  }
  return out;
}

// What the decoder asks, answered from the records of the globals.
class FixtureContext : public formula::BiffFormulaContext {
 public:
  // One EXTERNSHEET entry: the index of its SUPBOOK and the first and last sheet it covers.
  struct Xti {
    uint16_t supbook, first, last;
  };
  std::vector<Xti> xti;
  std::vector<bool> supbook_own;
  std::vector<std::vector<std::string>> external_names;  // per SUPBOOK (BIFF8) or EXTERNSHEET (BIFF5)
  std::vector<bool> biff5_own;                            // per EXTERNSHEET record
  std::vector<std::string> names;

  // An index past the list gives Missing, and a SUPBOOK that is not this workbook's gives
  // OtherWorkbook. Sheet numbers from 0xFFFE up give Missing; otherwise the span is put in order,
  // so (3, 1) becomes sheets 1 to 3.
  SheetSpan biff8_sheets(uint16_t index) const override {
    if (index >= xti.size()) return {SheetSpan::Kind::Missing};
    const Xti& x = xti[index];
    if (x.supbook >= supbook_own.size() || !supbook_own[x.supbook]) return {SheetSpan::Kind::OtherWorkbook};
    if (x.first >= 0xFFFE || x.last >= 0xFFFE) return {SheetSpan::Kind::Missing};
    return {SheetSpan::Kind::Sheets, std::min(x.first, x.last), std::max(x.first, x.last)};
  }
  SheetSpan biff5_sheets(int16_t index, int16_t first, int16_t last) const override {
    // A negative index is this workbook. A positive one is looked up as a 1-based EXTERNSHEET
    // record, and zero counts as another workbook.
    const bool own = index < 0 || (index > 0 && size_t(index) <= biff5_own.size() && biff5_own[size_t(index) - 1]);
    if (!own) return {SheetSpan::Kind::OtherWorkbook};
    if (first < 0 || last < 0) return {SheetSpan::Kind::Missing};
    return {SheetSpan::Kind::Sheets, uint32_t(std::min(first, last)), uint32_t(std::max(first, last))};
  }
  std::optional<std::string> defined_name(uint16_t number) const override {
    // NAME records are numbered from 1 in record order: number 1 is names[0], and 0 or a number
    // past the end gives nullopt.
    if (number == 0 || number > names.size()) return std::nullopt;
    return names[number - 1];
  }
  std::optional<std::string> external_name(uint16_t extern_index, uint16_t number) const override {
    size_t list = extern_index;
    if (!xti.empty()) {  // BIFF8: through the EXTERNSHEET entry to its SUPBOOK
      if (extern_index >= xti.size()) return std::nullopt;
      list = xti[extern_index].supbook;
    } else {  // BIFF5: the 1-based EXTERNSHEET record
      // BIFF5 indexes are 1-based and may be negative. 0xFFFE is −2, which gives list 1. Index 0
      // gives the largest size_t, which the bound check then refuses.
      list = size_t(std::abs(int16_t(extern_index))) - 1;
    }
    if (list >= external_names.size() || number == 0 || number > external_names[list].size()) return std::nullopt;
    return external_names[list][number - 1];
  }
};

}  // namespace

std::unique_ptr<FixtureBook> read_xls_fixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read into memory; a file that cannot be opened gives an empty vector, which
  // workbook_stream then refuses.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> stream = workbook_stream(file);
  const std::vector<Record> globals = records_from(stream, 0);
  // The first record must be a BOF with at least a version field. Otherwise a failure is added and
  // an empty BIFF8 book is returned, so callers always get a book.
  if (globals.empty() || globals[0].type != 0x0809 || globals[0].data.size() < 2) {
    ADD_FAILURE() << "not a BIFF workbook: " << path;
    return std::make_unique<FixtureBook>(FixtureBook::Syntax::Biff8);
  }
  // Only version 0x0600 is read as BIFF8; every other version is read as BIFF5.
  const bool biff8 = u16(globals[0].data.data()) == 0x0600;
  auto book = std::make_unique<FixtureBook>(biff8 ? FixtureBook::Syntax::Biff8 : FixtureBook::Syntax::Biff5);
  auto context = std::make_unique<FixtureContext>();
  // BIFF5 text is bytes in the workbook's codepage, which is captured by reference so texts read
  // after the CODEPAGE record use it. BIFF8 text is Latin-1 unless a flags byte comes first, whose
  // low bit selects UTF-16LE; count is in characters either way.
  auto text_at = [&](const uint8_t* p, size_t count, bool with_flags) {
    if (!biff8) return decode_codepage(std::string_view(reinterpret_cast<const char*>(p), count), book->codepage_);
    if (!with_flags) return decode_latin1(p, count);
    return (p[0] & 1) ? decode_utf16le(p + 1, count) : decode_latin1(p + 1, count);
  };

  std::vector<uint32_t> sheet_offsets;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> name_tokens;
  for (const Record& r : globals) {
    const uint8_t* d = r.data.data();
    switch (r.type) {
      case 0x0042:  // CODEPAGE
        book->codepage_ = u16(d);
        break;
      case 0x0085:  // BOUNDSHEET
        // The offset of the sheet's BOF in the stream. The name's length is at byte 6 and its text
        // starts at byte 7; sheets are numbered in record order.
        sheet_offsets.push_back(u32(d));
        book->sheets_.push_back(biff8 ? text_at(d + 7, d[6], true) : text_at(d + 7, d[6], false));
        break;
      case 0x01AE:  // SUPBOOK: this workbook's marks itself 0x0401
        context->supbook_own.push_back(r.data.size() == 4 && u16(d + 2) == 0x0401);
        // Each SUPBOOK opens a new list, so the EXTERNNAME records that follow attach to it.
        context->external_names.emplace_back();
        break;
      case 0x0017:  // EXTERNSHEET
        if (biff8) {
          // A count, then 6-byte entries. The loop also stops at the end of the record if the
          // count claims more entries than there are.
          for (size_t i = 0; i < u16(d) && 2 + i * 6 + 6 <= r.data.size(); ++i)
            context->xti.push_back({u16(d + 2 + i * 6), u16(d + 4 + i * 6), u16(d + 6 + i * 6)});
        } else {
          // a sheet of this workbook is marked 0x02 or 0x03, the workbook itself 0x04
          context->biff5_own.push_back(r.data.size() >= 2 && (d[1] == 0x02 || d[1] == 0x03 || d[1] == 0x04));
          context->external_names.emplace_back();
        }
        break;
      case 0x0023:  // EXTERNNAME
        // An EXTERNNAME goes to the latest SUPBOOK (BIFF8) or EXTERNSHEET (BIFF5) list, and is
        // dropped if none has been seen yet.
        if (!context->external_names.empty()) {
          const size_t at = biff8 ? 6 : 6;
          context->external_names.back().push_back(text_at(d + at + 1, d[at], biff8));
        }
        break;
      case 0x0018: {  // NAME
        // The name's length is at byte 3 and its token count at byte 4, with the text from byte
        // 14. In BIFF8 a flags byte comes first and UTF-16 doubles the bytes: for example, a
        // 5-character UTF-16 name takes 11 bytes, so its tokens start at 25.
        const size_t length = d[3], cce = u16(d + 4);
        const size_t name_bytes = biff8 ? 1 + ((d[14] & 1) ? length * 2 : length) : length;
        const std::string name = text_at(d + 14, length, biff8);
        const size_t tokens_at = 14 + name_bytes;
        name_tokens.emplace_back(name, std::vector<uint8_t>(r.data.begin() + std::ptrdiff_t(tokens_at),
                                                            r.data.begin() + std::ptrdiff_t(tokens_at + cce)));
        // Pushed in record order, so the decoder's name number n finds the n-th NAME record.
        context->names.push_back(name);
        break;
      }
      default:
        break;
    }
  }
  // The context goes into the book before names are decoded, and it stays there because parsed()
  // decodes cell formulas through it later.
  book->biff_context_ = std::move(context);
  const auto dialect = biff8 ? formula::BiffDialect::Biff8 : formula::BiffDialect::Biff5;
  // Names are decoded only after all globals are read, so that references to later NAME or
  // EXTERNSHEET records resolve. They are decoded as if at A1.
  for (const auto& [name, tokens] : name_tokens) {
    formula::BiffFormula input;
    input.tokens = tokens;
    input.dialect = dialect;
    input.codepage = book->codepage_;
    book->names_.emplace_back(name, formula::decode_biff_formula(input, *book->biff_context_).formula);
  }

  // The values of cells without formulas, as the engine reads them.
  const std::unique_ptr<Workbook> values = open_workbook(path.string());
  for (size_t sheet = 0; sheet < book->sheets_.size(); ++sheet) {
    // Sheets without cells have no used area and are skipped.
    const auto used = values->used_area(sheet);
    if (!used) continue;
    const CellGrid grid = values->read_area(sheet, *used);
    for (uint32_t r = 0; r < grid.rows; ++r)
      for (uint32_t c = 0; c < grid.cols; ++c)
        if (!grid.at(r, c).is_null())
          book->cells_[{sheet, used->first_row + r, used->first_col + c}].saved = FormulaValue::of(grid.at(r, c));
  }

  // The formulas: FORMULA records, their STRING results, and the shared and
  // array formulas they point to.
  struct Group {  // a SHRFMLA or ARRAY record
    bool array;
    uint32_t first_row, last_row, first_col, last_col;
    std::vector<uint8_t> tokens, extra;
  };
  for (size_t sheet = 0; sheet < sheet_offsets.size(); ++sheet) {
    // Cells whose tokens only point at a shared or array group, mapped to that group's anchor; the
    // anchors are resolved after the whole sheet is read.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> anchored;  // cell -> anchor
    std::map<std::pair<uint32_t, uint32_t>, Group> groups;                            // anchor -> group
    // A STRING record gives the text result of the FORMULA just before it.
    FixtureCell* last_formula = nullptr;
    for (const Record& r : records_from(stream, sheet_offsets[sheet])) {
      const uint8_t* d = r.data.data();
      if (r.type == 0x0006 && r.data.size() >= 22) {  // FORMULA
        const uint32_t row = u16(d), col = u16(d + 2);
        FixtureCell& cell = book->cells_[{sheet, row, col}];
        // Clears the value taken from open_workbook, so the result comes from this record alone.
        cell = {};
        cell.has_formula = true;
        const size_t cce = u16(d + 20);
        // The first cce bytes after the 22-byte header are tokens; the rest of the record is the
        // extra data, such as array constants.
        cell.tokens.assign(r.data.begin() + 22, r.data.begin() + std::ptrdiff_t(22 + cce));
        cell.extra.assign(r.data.begin() + std::ptrdiff_t(22 + cce), r.data.end());
        // When bytes 12–13 are not 0xFFFF, bytes 6–13 are a double. Otherwise byte 6 selects
        // boolean (1), error (2) or empty text (3); a text result (0) leaves saved empty until the
        // STRING record sets it.
        if (u16(d + 12) != 0xFFFF) {
          double v = 0;
          std::memcpy(&v, d + 6, 8);
          cell.saved = FormulaValue::number(v);
        } else if (d[6] == 1) {
          cell.saved = FormulaValue::boolean(d[8] != 0);
        } else if (d[6] == 2) {
          const auto code = formula::error_from_biff(d[8]);
          // An error byte with no known code becomes the text "?", which no computed result
          // matches.
          cell.saved = code ? FormulaValue::error(*code) : FormulaValue::text("?");
        } else if (d[6] == 3) {
          cell.saved = FormulaValue::text("");
        }
        if (!cell.tokens.empty() && cell.tokens[0] == 0x01 && cell.tokens.size() >= 5)
          anchored[{row, col}] = {u16(&cell.tokens[1]), u16(&cell.tokens[3])};
        last_formula = &cell;
      } else if (r.type == 0x0207 && last_formula && r.data.size() >= 2) {  // STRING
        const size_t count = u16(d);
        last_formula->saved = FormulaValue::text(biff8 ? text_at(d + 2, count, true) : text_at(d + 2, count, false));
      } else if ((r.type == 0x04BC || r.type == 0x0221) && r.data.size() >= 10) {  // SHRFMLA, ARRAY
        const bool array = r.type == 0x0221;
        // Both records begin with first row, last row, first column and last column. An ARRAY
        // header is 14 bytes and a SHRFMLA header 10, and the token count is in the header's last
        // two bytes.
        const size_t header = array ? 14 : 10, cce = u16(d + header - 2);
        // Keyed by (first row, first column), the same pair a pointer names, so a cell finds its
        // group by its anchor.
        groups[{u16(d), d[4]}] = {array,
                                  u16(d),
                                  u16(d + 2),
                                  d[4],
                                  d[5],
                                  std::vector<uint8_t>(r.data.begin() + std::ptrdiff_t(header),
                                                       r.data.begin() + std::ptrdiff_t(header + cce)),
                                  std::vector<uint8_t>(r.data.begin() + std::ptrdiff_t(header + cce), r.data.end())};
      }
    }
    // Each cell that points to a group takes its formula.
    for (const auto& [cell_at, anchor] : anchored) {
      const auto group = groups.find(anchor);
      // Without a group the cell keeps its pointer tokens, which parsed() reports as a shared
      // formula not resolved.
      if (group == groups.end()) continue;
      const Group& g = group->second;
      FixtureCell& cell = book->cells_[{sheet, cell_at.first, cell_at.second}];
      // Array members point at the anchor, which alone holds the group's tokens. A shared-formula
      // cell gets its own copy, marked shared, so that its relative references count from itself.
      if (g.array) {
        cell.in_array = true;
        cell.array_row = g.first_row;
        cell.array_col = g.first_col;
      }
      cell.shared_tokens = !g.array;
      FixtureCell& holder = g.array ? book->cells_[{sheet, g.first_row, g.first_col}] : cell;
      holder.tokens = g.tokens;
      holder.extra = g.extra;
    }
  }
  return book;
}

}  // namespace vers::engine::formula_test
