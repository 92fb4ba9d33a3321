/*
 * Writes files that push the workbook readers to their bounds: .xlsx and .ods archives whose
 * members inflate to hundreds of megabytes or hold millions of elements, some with headers that
 * understate their size, plus paths that are no regular file. deflated compresses a repeated block
 * once and repeats its bytes, tracking the CRC with crc32_combine. lying changes only the size the
 * headers state, and write_zip lays out local headers, the central directory and its end record.
 * write_xlsx and write_ods wrap members in minimal packages, and make_hostile_files makes each
 * missing file and lists them all by name.
 */
#include "engine/hostile_files.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace vers::engine::hostile {
namespace {

namespace fs = std::filesystem;

// A zip member as raw deflate, its CRC and sizes.
struct Member {
  std::string name;
  std::string raw;  // deflated
  // CRC-32 of the inflated bytes, written into both headers.
  uint32_t crc = 0;
  // The true inflated size: head, body copies and tail together.
  uint64_t size = 0;
  // Zero means the headers state size; put_member_fields picks whichever is set.
  uint64_t stated = 0;  // the inflated size the headers state, when they lie
};

// The member with a directory that says it inflates to a mebibyte: the
// reader then learns its true size only as it inflates it.
Member lying(Member m) {
  // 1 << 20 is 1,048,576 bytes, usually far below what the member really inflates to.
  m.stated = uint64_t{1} << 20;
  return m;
}

// Deflates head, then unit repeated units times (rounded to whole
// mebibytes of units), then tail. A mebibyte of units is deflated once after
// a full flush, which makes every copy of it the same bytes: a member of
// hundreds of megabytes costs milliseconds to make.
Member deflated(const std::string& name, const std::string& head, const std::string& unit, uint64_t units,
                const std::string& tail) {
  std::string body;
  // Units per mebibyte of body: an 8-byte unit gives 131,072 per body, a 1 KiB unit 1,024. An
  // empty unit gives 1, so nothing divides by zero, and count is then 0.
  const uint64_t per_body = unit.empty() ? 1 : std::max<uint64_t>(1, (uint64_t{1} << 20) / unit.size());
  // A small count gives a short body: with 3 units and per_body 1, the body holds one unit.
  for (uint64_t i = 0; i < per_body && i < units; ++i) body += unit;
  // Rounded up to whole bodies. times(128'000'000) is 128,000,001 units, and at 131,072 per body
  // that is 977 bodies, so 128,057,344 units are written.
  const uint64_t count = unit.empty() ? 0 : (units + per_body - 1) / per_body;
  z_stream z{};
  // Negative window bits make raw deflate with no zlib header or trailer, the form zip members
  // hold.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  std::string out;
  // Feeds all of in, draining the 64 KiB buffer until deflate leaves it part empty or, when
  // finishing, until no input remains.
  const auto run = [&](const std::string& in, int flush) {
    std::string piece;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buffer[1 << 16];
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      piece.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    return piece;
  };
  // A full flush after the head ends its output on a byte boundary and drops the compressor's
  // history, so the body block that follows refers to nothing before it.
  out += run(head, Z_FULL_FLUSH);
  // The body is compressed once and flushed fully again, so its bytes stand alone and any number
  // of copies in a row form valid deflate data.
  const std::string block = run(body, Z_FULL_FLUSH);
  uint32_t body_crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  // The CRC starts from the head and takes in the body once per copy; crc32_combine needs the
  // length of the piece being added.
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(head.data()), uInt(head.size())));
  for (uint64_t i = 0; i < count; ++i) {
    out += block;
    crc = uint32_t(crc32_combine(crc, body_crc, z_off_t(body.size())));
  }
  // Z_FINISH marks the last block, so the tail closes the stream.
  out += run(tail, Z_FINISH);
  crc = uint32_t(crc32_combine(crc, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(tail.data()), uInt(tail.size()))),
                               z_off_t(tail.size())));
  deflateEnd(&z);
  return {name, out, crc, head.size() + body.size() * count + tail.size(), 0};
}

// A member with its content as head and no repeated body.
Member small(const std::string& name, const std::string& content) { return deflated(name, content, "", 0, ""); }

// Writes the low bytes of value, least significant first, as zip fields are little-endian.
void put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// The fields a member's local header and its directory entry share: the
// version needed, flags, method (deflate), time and date, CRC, sizes and
// the name's length.
void put_member_fields(std::string& out, const Member& m) {
  put(out, 20, 2);
  put(out, 0, 2);
  put(out, 8, 2);
  put(out, 0, 4);
  put(out, m.crc, 4);
  put(out, m.raw.size(), 4);
  // The lie goes into both the local header and the directory entry, since both are written here.
  put(out, m.stated ? m.stated : m.size, 4);
  put(out, m.name.size(), 2);
}

// A zip archive of the members, deflated, as zip tools write one.
void write_zip(const fs::path& path, const std::vector<Member>& members) {
  std::string out, directory;
  for (const Member& m : members) {
    // The local header's offset, which the directory entry records.
    const uint64_t offset = out.size();
    put(out, 0x04034b50, 4);
    put_member_fields(out, m);
    put(out, 0, 2);  // extra field
    out += m.name;
    out += m.raw;
    put(directory, 0x02014b50, 4);
    put(directory, 20, 2);  // made by
    put_member_fields(directory, m);
    put(directory, 0, 6);  // extra field, comment, disk
    put(directory, 0, 6);  // attributes
    put(directory, offset, 4);
    directory += m.name;
  }
  // The directory follows every member's data, and the end record gives its size and offset.
  const uint64_t directory_offset = out.size();
  out += directory;
  // End record: disks 0, this disk's entry count and the total (both the member count), directory
  // size and offset, and no comment.
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, members.size(), 2);
  put(out, members.size(), 2);
  put(out, directory.size(), 4);
  put(out, directory_offset, 4);
  put(out, 0, 2);
  // The whole archive is built in memory and written in one call.
  std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

// The pieces one after the other (appended, not added: gcc 12 warns
// falsely on chains of string additions).
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Declares only the workbook part's content type.
std::string content_types() {
  return "<?xml version='1.0' encoding='UTF-8'?><Types "
         "xmlns='http://schemas.openxmlformats.org/package/2006/content-types'><Override "
         "PartName='/xl/workbook.xml' "
         "ContentType='application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml'/></Types>";
}

// rId1 points to the one worksheet and rId2 to the shared strings; kOneSheet refers to rId1.
std::string workbook_rels() {
  return join({"<?xml version='1.0' encoding='UTF-8'?><Relationships "
               "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship Id='rId1' Type='",
               kRel, "/worksheet' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' Type='", kRel,
               "/sharedStrings' Target='sharedStrings.xml'/></Relationships>"});
}

// Leaves sheets open; each caller closes it.
std::string workbook_head() {
  return join({"<?xml version='1.0' encoding='UTF-8'?><workbook xmlns='", kMain, "' xmlns:r='", kRel, "'><sheets>"});
}

// The only sheet, named Data, which the defined names and formulas refer to.
const char kOneSheet[] = "<sheet name='Data' sheetId='1' r:id='rId1'/>";

// rows goes inside sheetData unchanged.
std::string sheet_xml(const std::string& rows = "") {
  return join({"<?xml version='1.0' encoding='UTF-8'?><worksheet xmlns='", kMain, "'><sheetData>", rows,
               "</sheetData></worksheet>"});
}

// An .xlsx whose parts are the defaults but for those given.
void write_xlsx(const fs::path& path, Member workbook, Member sheet = small("xl/worksheets/sheet1.xml", sheet_xml()),
                Member strings = small("xl/sharedStrings.xml", join({"<sst xmlns='", kMain, "'/>"}))) {
  // Content types, relationships, workbook, sheet, strings: every .xlsx here has these five
  // members.
  write_zip(path, {small("[Content_Types].xml", content_types()), small("xl/_rels/workbook.xml.rels", workbook_rels()),
                   std::move(workbook), std::move(sheet), std::move(strings)});
}

Member plain_workbook() {
  // One sheet and a defined name over Data!$A$1:$C$3.
  return small("xl/workbook.xml", join({workbook_head(), kOneSheet,
                                        "</sheets><definedNames><definedName name='Data_Adr'>Data!$A$1:$C$3"
                                        "</definedName></definedNames></workbook>"}));
}

const char kOdsNamespaces[] =
    "xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
    "xmlns:table='urn:oasis:names:tc:opendocument:xmlns:table:1.0' "
    "xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'";

void write_ods(const fs::path& path, Member content) {
  Member mime{"mimetype", "", 0, 0};
  // Two members only: the mimetype, then content.xml, with no manifest or styles.
  mime = small("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
  write_zip(path, {std::move(mime), std::move(content)});
}

const char kXmlDeclaration[] = "<?xml version='1.0' encoding='UTF-8'?>";

// The start tags from the root element to the spreadsheet.
std::string ods_root() {
  // Kept apart from the declaration so ods-long-prolog can put a comment between the two.
  return join({"<office:document-content ", kOdsNamespaces, "><office:body><office:spreadsheet>"});
}
std::string ods_head() { return join({kXmlDeclaration, ods_root()}); }
const char kOdsTail[] = "</office:spreadsheet></office:body></office:document-content>";

}  // namespace

// scale multiplies every element count, so small scales make quick files with the same shape.
std::vector<HostileFile> make_hostile_files(const fs::path& dir, double scale) {
  fs::create_directories(dir);
  std::vector<HostileFile> files;
  // A path already there, even a loop or pipe, is left as it is; symlink_status looks at the link
  // itself without following it. Each file is listed either way.
  const auto add = [&](const std::string& name, const std::string& extension, const std::function<void(const fs::path&)>& make) {
    const fs::path path = dir / join({name, extension});
    if (!fs::exists(fs::symlink_status(path))) make(path);
    files.push_back({name, path});
  };
  // Inflated sizes: 1/4 GiB and more, past the engine's bound on one
  // member; the counts of elements far past its bounds on sheets and names.
  const auto times = [scale](uint64_t count) { return uint64_t(double(count) * scale) + 1; };
  // One kibibyte of text, the unit of the large cells and comments.
  const std::string x1k(1024, 'x');

  add("xlsx-endless-sheets", ".xlsx", [&](const fs::path& p) {
    // About 128 million empty sheet elements, near a gigabyte, in a workbook part whose headers
    // state one mebibyte.
    write_xlsx(p, lying(deflated("xl/workbook.xml", workbook_head(), "<sheet/>", times(128'000'000),
                                 "</sheets></workbook>")));
  });
  add("xlsx-endless-names", ".xlsx", [&](const fs::path& p) {
    // 24 million defined names, all called n, with the headers stating one mebibyte.
    write_xlsx(p, lying(deflated("xl/workbook.xml", join({workbook_head(), kOneSheet, "</sheets><definedNames>"}),
                                 "<definedName name='n'>Data!$A$1</definedName>", times(24'000'000),
                                 "</definedNames></workbook>")));
  });
  add("ods-endless-tables", ".ods", [&](const fs::path& p) {
    // 24 million empty tables, each named t.
    write_ods(p, lying(deflated("content.xml", ods_head(), "<table:table table:name='t'></table:table>",
                                times(24'000'000), kOdsTail)));
  });
  add("xlsx-strings-after-a-long-comment", ".xlsx", [&](const fs::path& p) {
    // A comment of about 4 million characters before the root, then 20,000 rich-text strings, each
    // with an entity to decode.
    std::string strings = join({"<?xml version='1.0' encoding='UTF-8'?><!-- ", std::string(size_t(times(4'000'000)), 'c'),
                                " --><sst xmlns='", kMain, "'>"});
    for (int i = 0; i < 20'000; ++i) strings += "<si><r><t>a &amp; b</t></r></si>";
    strings += "</sst>";
    write_xlsx(p, plain_workbook(), small("xl/worksheets/sheet1.xml", sheet_xml()),
               small("xl/sharedStrings.xml", strings));
  });
  add("xlsx-endless-sheet", ".xlsx", [&](const fs::path& p) {
    // Sizes stated truly: one row of 300,000 inline-string cells of 1 KiB each, about 300 MiB of
    // text.
    write_xlsx(p, plain_workbook(),
               deflated("xl/worksheets/sheet1.xml",
                        join({"<?xml version='1.0' encoding='UTF-8'?><worksheet xmlns='", kMain, "'><sheetData><row r='1'>"}),
                        join({"<c t='inlineStr'><is><t>", x1k, "</t></is></c>"}), times(300'000),
                        "</row></sheetData></worksheet>"));
  });
  add("ods-endless-sheet", ".ods", [&](const fs::path& p) {
    // The same row of 300,000 one-kibibyte cells in OpenDocument.
    write_ods(p, deflated("content.xml", join({ods_head(), "<table:table table:name='Data'><table:table-row>"}),
                          join({"<table:table-cell><text:p>", x1k, "</text:p></table:table-cell>"}), times(300'000),
                          join({"</table:table-row></table:table>", kOdsTail})));
  });
  add("xlsx-endless-sheet-said-small", ".xlsx", [&](const fs::path& p) {
    // The same 300,000-cell row, with its headers stating one mebibyte.
    write_xlsx(p, plain_workbook(),
               lying(deflated("xl/worksheets/sheet1.xml",
                              join({"<?xml version='1.0' encoding='UTF-8'?><worksheet xmlns='", kMain,
                                    "'><sheetData><row r='1'>"}),
                              join({"<c t='inlineStr'><is><t>", x1k, "</t></is></c>"}), times(300'000),
                              "</row></sheetData></worksheet>")));
  });
  // Honest and just under the limit: the most a sheet can cost.
  add("xlsx-sheet-near-the-limit", ".xlsx", [&](const fs::path& p) {
    // 120,000 cells of 1 KiB in one row.
    write_xlsx(p, plain_workbook(),
               deflated("xl/worksheets/sheet1.xml",
                        join({"<?xml version='1.0' encoding='UTF-8'?><worksheet xmlns='", kMain,
                              "'><sheetData><row r='1'>"}),
                        join({"<c t='inlineStr'><is><t>", x1k, "</t></is></c>"}), times(120'000),
                        "</row></sheetData></worksheet>"));
  });
  add("ods-endless-sheet-said-small", ".ods", [&](const fs::path& p) {
    // The OpenDocument row of 300,000 cells, with its headers stating one mebibyte.
    write_ods(p, lying(deflated("content.xml", join({ods_head(), "<table:table table:name='Data'><table:table-row>"}),
                                join({"<table:table-cell><text:p>", x1k, "</text:p></table:table-cell>"}),
                                times(300'000), join({"</table:table-row></table:table>", kOdsTail}))));
  });
  add("xlsx-token-of-17-MiB", ".xlsx", [&](const fs::path& p) {
    // A single comment of 17,409 KiB, just over 17 MiB, that the XML reader must take as one
    // token.
    write_xlsx(p, deflated("xl/workbook.xml", join({workbook_head(), kOneSheet, "</sheets><!--"}), x1k,
                           times(17 * 1024), "--></workbook>"));
  });
  add("ods-token-of-17-MiB", ".ods", [&](const fs::path& p) {
    // The same 17 MiB comment inside a table.
    write_ods(p, deflated("content.xml", join({ods_head(), "<table:table table:name='Data'><!--"}), x1k,
                          times(17 * 1024), join({"--></table:table>", kOdsTail})));
  });
  // Past the bounds of the .ods content index: what comes before the first
  // element, the start tags open around a sheet, and the distinct places
  // of the sheets together.
  add("ods-long-prolog", ".ods", [&](const fs::path& p) {
    // A comment of about 2 MiB between the declaration and the root.
    write_ods(p, deflated("content.xml", join({kXmlDeclaration, "<!--"}), x1k, times(2 * 1024),
                          join({"-->", ods_root(), "<table:table table:name='Data'/>", kOdsTail})));
  });
  add("ods-deep-nesting", ".ods", [&](const fs::path& p) {
    // Each level opens an element with a 1 KiB attribute, and the Data table sits inside the
    // innermost level.
    const uint64_t depth = times(5 * 1024);
    std::string closing;
    // Closing tags for depth levels, written after the table.
    for (uint64_t i = 0; i < depth; ++i) closing += "</x:a>";
    write_ods(p, deflated("content.xml", ods_head(), join({"<x:a xmlns:x='urn:x' v='", x1k, "'>"}), depth,
                          join({"<table:table table:name='Data'/>", closing, kOdsTail})));
  });
  add("ods-sheets-in-many-places", ".ods", [&](const fs::path& p) {
    // Two attributes of 3,145,729 characters each, one of a and one of b.
    const std::string a(size_t(times(3 << 20)), 'a'), b(a.size(), 'b');
    // The unit is larger than a mebibyte, so per_body is 1 and 3 units make 3 copies: six tables
    // named t, each in a wrapper with a 3 MiB attribute.
    write_ods(p, deflated("content.xml", ods_head(),
                          join({"<x:w xmlns:x='urn:x' v='", a, "'><table:table table:name='t'/></x:w><x:w xmlns:x='urn:x' v='",
                                b, "'><table:table table:name='t'/></x:w>"}),
                          3, kOdsTail));
  });
  add("xlsx-strings-in-utf-16", ".xlsx", [&](const fs::path& p) {
    const std::string text = join({"<?xml version='1.0' encoding='UTF-16'?><sst xmlns='", kMain,
                                   "'><si><t>text</t></si></sst>"});
    // A byte-order mark FF FE, then each ASCII byte followed by a zero byte: the text as UTF-16
    // little-endian.
    std::string utf16 = "\xFF\xFE";
    for (const char c : text) {
      utf16 += c;
      utf16 += '\0';
    }
    // Cell A1 takes shared string 0, so the reader must decode the UTF-16 part to show it.
    write_xlsx(p, plain_workbook(), small("xl/worksheets/sheet1.xml", sheet_xml("<row r='1'><c r='A1' t='s'><v>0</v></c></row>")),
               small("xl/sharedStrings.xml", utf16));
  });
  // A named pipe with an .xls name; opening it for reading waits until a writer opens it.
  add("a-pipe", ".xls", [&](const fs::path& p) { ::mkfifo(p.c_str(), 0600); });
  // A device that yields zeros without end; it is never created, only listed.
  files.push_back({"a-device", "/dev/zero"});
  // The directory itself, offered as a workbook.
  files.push_back({"a-folder", dir});
  // A link to itself, which fails with too many levels of symbolic links when followed.
  add("a-symlink-loop", ".xls", [&](const fs::path& p) { fs::create_symlink(p, p); });
  // A 300-character name, longer than the 255-byte limit common file systems set on one name; it
  // is never created.
  files.push_back({"a-name-too-long", dir / std::string(300, 'x')});
  return files;
}

}  // namespace vers::engine::hostile
