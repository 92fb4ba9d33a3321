// The zip container: members by name, streaming with an inflate bound, and
// clean failures for archives that are damaged or built to exhaust memory.
#include "engine/zip/zip_archive.h"

#include <gtest/gtest.h>

#include <functional>

#include "xml_test_support.h"

namespace vers::engine::zip {
namespace {

using xml_test::engine_error;
using xml_test::make_zip;

// Collects a stream by calling read until it returns 0, so a stream must return 0 only once its
// data is used up.
std::string read_all(MemberStream& stream) {
  std::string out;
  // With 7-byte reads, the 12 UTF-8 bytes of "Привет" take at least two reads before the closing
  // zero, and the 100000-byte member at least 14286.
  char buffer[7];  // small, so that reading goes over several chunks
  while (size_t n = stream.read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// Each archive is built once stored and once deflated; both must give the same names and bytes,
// and the empty member must read as an empty string rather than fail.
TEST(ZipArchive, ReadsMembersStoredAndDeflated) {
  const std::string big(100000, 'x');
  for (const bool stored : {true, false}) {
    Archive archive(io::File(make_zip({{"a.txt", "Привет"}, {"dir/b.xml", big}, {"empty", ""}}, stored), "книга.zip"));
    EXPECT_EQ(archive.member_names(), (std::vector<std::string>{"a.txt", "dir/b.xml", "empty"}));
    EXPECT_EQ(read_all(*archive.open("a.txt")), "Привет");
    EXPECT_EQ(read_all(*archive.open("dir/b.xml")), big);
    EXPECT_EQ(read_all(*archive.open("empty")), "");
  }
}

TEST(ZipArchive, FindsMembersIgnoringCaseLeadingSlashAndBackslashes) {
  // The stored name has a backslash, and lookups with a slash, a leading slash or other letter
  // case must still find it; a shortened name or one without its folder must not, so matching
  // covers the whole name.
  Archive archive(io::File(make_zip({{"xl\\workbook.xml", "w"}, {"[Content_Types].xml", "t"}}), "a.xlsx"));
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"xl/workbook.xml", true}, {"/xl/workbook.xml", true}, {"XL/Workbook.XML", true},
               {"[content_types].xml", true}, {"xl/workbook.xm", false}, {"workbook.xml", false}};
  for (const Case& c : cases) EXPECT_EQ(archive.contains(c.name), c.found) << c.name;
}

TEST(ZipArchive, MissingMemberFailsNamingFileAndMember) {
  Archive archive(io::File(make_zip({{"a", "1"}}), "книга.ods"));
  // The failure comes at open, not at construction, and its message must name both the archive and
  // the member.
  const std::string message = engine_error([&] { archive.open("content.xml"); });
  EXPECT_NE(message.find("книга.ods"), std::string::npos) << message;
  EXPECT_NE(message.find("content.xml"), std::string::npos) << message;
}

TEST(ZipArchive, RefusesBytesThatAreNoArchive) {
  std::vector<uint8_t> truncated = make_zip({{"a.xml", std::string(5000, 'a')}});
  truncated.resize(truncated.size() / 2);  // the directory at the end is gone
  // No bytes, a local-header signature with nothing after it, 100 filler bytes, and a real archive
  // cut in half: each must fail while the Archive is constructed, naming the file in «» quotes.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'P', 'K', 3, 4}, std::vector<uint8_t>(100, 0x55), truncated};
  for (const auto& bytes : inputs) {
    const std::string message = engine_error([&] { Archive archive(io::File(bytes, "плохой.zip")); });
    EXPECT_NE(message.find("«плохой.zip»"), std::string::npos) << message;
  }
}

TEST(ZipArchive, RecognisesZipSignatures) {
  // A four-byte signature of another kind and a bare "PK", too short to hold the kind bytes, are
  // refused.
  EXPECT_TRUE(looks_like_zip(make_zip({{"a", "b"}})));
  EXPECT_FALSE(looks_like_zip(std::vector<uint8_t>{0xD0, 0xCF, 0x11, 0xE0}));
  EXPECT_FALSE(looks_like_zip(std::vector<uint8_t>{'P', 'K'}));
}

TEST(ZipArchive, RefusesArchiveWithTooManyMembers) {
  std::vector<xml_test::Member> members;
  // The <= makes 10001 members, one over the limit, and the message must name the file and the
  // limit 10000.
  for (int i = 0; i <= 10000; ++i) members.push_back({"m" + std::to_string(i), ""});
  const std::vector<uint8_t> bytes = make_zip(members, true);
  const std::string message = engine_error([&] { Archive archive(io::File(bytes, "много.zip")); });
  EXPECT_NE(message.find("много.zip"), std::string::npos) << message;
  EXPECT_NE(message.find("10000"), std::string::npos) << message;
  // Exactly 10000 members must still be accepted, so the limit is inclusive.
  members.pop_back();
  EXPECT_EQ(Archive(io::File(make_zip(members, true), "ровно.zip")).member_names().size(), 10000u);
}

// A member may inflate a thousandfold, as deflate at its best does; the
// hostile archives of the limits' test go past the bounds.
TEST(ZipArchive, ReadsMembersThatInflateAThousandfold) {
  // Four mebibytes of zeros deflate to about four kibibytes.
  const std::vector<uint8_t> bomb = make_zip({{"zeros.xml", std::string(4 << 20, '\0')}});
  // 4 << 20 is 4194304 zero bytes, and reading all of them back shows that the inflate bound
  // allows this ratio.
  Archive archive(io::File(bomb, "бомба.xlsx"));
  EXPECT_EQ(read_all(*archive.open("zeros.xml")).size(), size_t(4 << 20));
}

TEST(ZipArchive, ReadSmallRefusesLargerMembers) {
  Archive archive(io::File(make_zip({{"mimetype", std::string(300, 'm')}}), "a.ods"));
  // The bound is inclusive: a 300-byte member reads with a bound of 300 and fails with 299, and
  // the failure names the member.
  EXPECT_EQ(archive.read_small("mimetype", 300).size(), 300u);
  EXPECT_NE(engine_error([&] { archive.read_small("mimetype", 299); }).find("mimetype"), std::string::npos);
}

TEST(ZipArchive, ReadsMembersWithSixtyFourBitSizes) {
  const std::string big(300000, 'z');
  for (const bool stored : {true, false}) {
    // The third make_zip argument asks for 64-bit size fields, as the test's name says, and both
    // stored and deflated members must read back unchanged.
    Archive archive(io::File(make_zip({{"a.xml", "<a/>"}, {"b.xml", big}}, stored, true), "большая.xlsx"));
    EXPECT_EQ(archive.member_names(), (std::vector<std::string>{"a.xml", "b.xml"}));
    EXPECT_EQ(read_all(*archive.open("a.xml")), "<a/>");
    EXPECT_EQ(read_all(*archive.open("b.xml")), big);
  }
}

// Offsets of a member's fields in its local header and in its directory
// entry.
struct Field {
  // Each offset counts bytes from the start of its record, and width is the field's size in bytes.
  size_t local, central, width;
};
// kDirectoryOffset has no local-header field; its central offset is used within the
// end-of-directory record, which is found as kind 5.
constexpr Field kFlags{6, 8, 2}, kMethod{8, 10, 2}, kCompressedSize{18, 20, 4}, kDirectoryOffset{0, 16, 4};

// The last record of the kind (3: local header, 1: directory entry, 5: end
// of the directory).
size_t find_signature(const std::vector<uint8_t>& bytes, uint8_t kind) {
  // Scans backwards from the last position where four bytes fit, so the last match wins: in a
  // two-member archive, kind 3 finds the second member's local header.
  for (size_t i = bytes.size() - 4; i > 0; --i)
    if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == kind && bytes[i + 3] == kind + 1) return i;
  ADD_FAILURE() << "no record " << int(kind);
  return 0;
}

uint64_t get(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  uint64_t v = 0;
  // The byte at at is the lowest, so bytes 0x10 0x27 read with width 2 give 0x2710, which is
  // 10000.
  for (size_t i = 0; i < width; ++i) v |= uint64_t(bytes[at + i]) << (8 * i);
  return v;
}

void put(std::vector<uint8_t>& bytes, size_t at, size_t width, uint64_t v) {
  // Writes the low byte first and keeps only width bytes of v: 0x12345 with width 2 stores 0x45
  // then 0x23 and drops the 1.
  for (size_t i = 0; i < width; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

// Sets a field of the last member, in both headers so that they agree.
void set_member_field(std::vector<uint8_t>& bytes, const Field& field, uint64_t v) {
  put(bytes, find_signature(bytes, 3) + field.local, field.width, v);
  put(bytes, find_signature(bytes, 1) + field.central, field.width, v);
}

TEST(ZipArchive, DamagedDirectoriesAndMembersFailNamingTheFile) {
  const std::string text = "<a>" + std::string(20000, 'q') + "</a>";
  struct Case {
    const char* what;
    bool stored;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  } cases[] = {
      {"directory cut short", false,
       [](auto& b) { b.erase(b.begin() + long(find_signature(b, 1)) + 10, b.begin() + long(find_signature(b, 5))); },
       "оглавление"},
      {"directory placed past the end", false,
       [](auto& b) { put(b, find_signature(b, 5) + kDirectoryOffset.central, 4, b.size() + 100); }, "оглавление"},
      {"local header overwritten", false, [](auto& b) { b[find_signature(b, 3) + 2] = 'X'; }, "не читается часть"},
      {"deflated bytes running past the end", false,
       [](auto& b) { set_member_field(b, kCompressedSize, b.size() * 2); }, "выходит за конец архива"},
      {"stored bytes running past the end", true,
       [](auto& b) { set_member_field(b, kCompressedSize, b.size() * 2); }, "выходит за конец архива"},
      {"deflated bytes cut short", false,
       [](auto& b) {
         const size_t local = find_signature(b, 3);
         // Halves the compressed size read from the local header, so inflate runs out of input
         // before the deflate stream ends.
         set_member_field(b, kCompressedSize, get(b, local + kCompressedSize.local, 4) / 2);
       },
       "обрываются"},
      {"stored bytes cut short", true,
       [](auto& b) { set_member_field(b, kCompressedSize, 1000); }, "контрольная сумма"},
      {"unknown method", false, [](auto& b) { set_member_field(b, kMethod, 12); }, "неизвестным способом"},
      {"encrypted member", false, [](auto& b) { set_member_field(b, kFlags, 1); }, "защищена паролем"},
  };
  for (const Case& c : cases) {
    // Built fresh for each case, because damage rewrites the bytes in place; a.xml is added last,
    // so set_member_field changes it and not mimetype.
    std::vector<uint8_t> bytes = make_zip({{"mimetype", "x"}, {"a.xml", text}}, c.stored);
    c.damage(bytes);
    // Construction and reading both run inside, so a case passes whether the damage is caught when
    // the directory is read or when the member is.
    const std::string message = engine_error([&] {
      Archive archive(io::File(bytes, "битый.xlsx"));
      read_all(*archive.open("a.xml"));
    });
    EXPECT_NE(message.find("битый.xlsx"), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

TEST(ZipArchive, DamagedMemberDataFailsCleanly) {
  std::string text(20000, 'q');
  text += "tail";
  // The local header is 30 bytes plus the 5-byte name "a.xml", so the deflated data starts at byte
  // 35 and bytes 40 to 59 lie inside it.
  std::vector<uint8_t> bytes = make_zip({{"a.xml", text}});
  // The deflated data begins after the local header (30 bytes + name).
  for (size_t i = 40; i < 60 && i < bytes.size(); ++i) bytes[i] ^= 0xA5;
  // Constructed outside the lambda: damaged member data must not stop the directory from being
  // read, only the member itself.
  Archive archive(io::File(bytes, "битый.zip"));
  const std::string message = engine_error([&] { read_all(*archive.open("a.xml")); });
  EXPECT_NE(message.find("битый.zip"), std::string::npos) << message;
}

}  // namespace
}  // namespace vers::engine::zip
