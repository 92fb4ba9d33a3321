// vers-check in scripts: paths from a list (--files-from, -0) and output in
// which one line is always one document.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/batch_bench.h"
#include "cli/printable.h"
#include "engine/codepage.h"

namespace vers::cli {
namespace {

using testing::fixture;
using testing::Outcome;
using testing::read_bytes;
using testing::summary;
using testing::write_bytes;
using Bench = testing::BatchBench;

// The tail that follows the path on every clean line; form_known_clean.xls is reported as form
// 0609552.
const std::string kClean = "\tформа 0609552, ошибок не найдено\n";

// A bench whose directory holds clean.xls and, for names with odd
// characters, links to the same form.
struct ListBench : Bench {
  // Every bench starts with clean.xls linked, so the cases can name it without adding it to their
  // documents.
  ListBench() { link("clean.xls"); }
  // Creates a symbolic link with the given name in the bench directory, pointing at the clean
  // fixture, and returns the link's absolute path. create_symlink throws if the name already
  // exists, so callers that may repeat a name check first.
  std::string link(const std::string& name) {
    std::filesystem::create_symlink(fixture("form_known_clean.xls"), dir.path() / name);
    return dir.file(name);
  }
};

// One list case. args may hold {list}, which becomes the list file's path. list holds the bytes of
// list.txt and standard_input what "-" reads. documents holds the names that must be checked, in
// output order, each resolved in the bench directory.
struct ListCase {
  const char* name;
  std::vector<std::string> args;  // {list} stands for the list file's path
  std::string list;               // the list file's bytes
  std::string standard_input;
  std::vector<std::string> documents;  // the names checked, in order, in the test's directory
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class FilesFromTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(FilesFromTest, ChecksTheListedPathsInTheirPlace) {
  const ListCase& c = GetParam();
  ListBench bench;
  // Each expected name that does not exist yet, apart from clean.xls, gets its own link to the
  // clean form.
  for (const std::string& name : c.documents)
    if (!std::filesystem::exists(bench.dir.path() / name)) bench.link(name);
  write_bytes(bench.dir.file("list.txt"), c.list);
  bench.standard_input = c.standard_input;
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (size_t at = a.find("{list}"); at != std::string::npos) a.replace(at, 6, bench.dir.file("list.txt"));
  Outcome o = bench.run(args);
  EXPECT_EQ(o.status, 0) << o.err;
  std::string expected;
  // Expected paths pass through printable, so a name holding a line feed or a tab is compared in
  // its escaped form.
  for (const std::string& name : c.documents) expected += "ВЕРНО\t" + printable(bench.dir.file(name)) + kClean;
  EXPECT_EQ(o.out, expected + summary(int(c.documents.size()), int(c.documents.size()), 0, 0, bench.default_report));
  EXPECT_EQ(o.err, "");
}

// In TheListStandsWhereItIsNamed the list's documents come between the two plain arguments, where
// --files-from stood. "-0" still governs that list, even though it follows it.
INSTANTIATE_TEST_SUITE_P(
    Lists, FilesFromTest,
    ::testing::Values(
        ListCase{"OnePathALineBlankLinesSkipped", {"--files-from", "{list}"}, "clean.xls\n\nb.xls\n", "",
                 {"clean.xls", "b.xls"}},
        ListCase{"TheLastLineWithoutItsEnd", {"--files-from={list}"}, "clean.xls\nb.xls", "", {"clean.xls", "b.xls"}},
        ListCase{"AbsoluteAndRelativePaths", {"--files-from", "{list}"}, "./sub/../clean.xls\n", "",
                 {"clean.xls"}},
        ListCase{"FromStandardInput", {"--files-from", "-"}, "", "b.xls\nclean.xls\n", {"b.xls", "clean.xls"}},
        ListCase{"NulSeparatedNamesMayHoldLineFeeds",
                 {"-0", "--files-from", "-"},
                 "",
                 std::string("line\nfeed.xls") + '\0' + "tab\there.xls" + '\0',
                 {"line\nfeed.xls", "tab\there.xls"}},
        ListCase{"TheListStandsWhereItIsNamed",
                 {"first.xls", "--files-from", "{list}", "last.xls", "-0"},
                 std::string("b.xls") + '\0' + "c.xls",
                 "",
                 {"first.xls", "b.xls", "c.xls", "last.xls"}},
        ListCase{"TwoLists", {"--files-from", "{list}", "--files-from", "-"}, "b.xls\n", "c.xls\n",
                 {"b.xls", "c.xls"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// Runs with a thousand documents, once separated by line feeds and once by NUL bytes. Even values
// of i are listed as relative names and odd ones as absolute paths, yet every output line shows
// the absolute path. The second argument of known_block is 2*i, so the block for document 3 gets
// 6.
TEST(FilesFromTest, AThousandPathsAreOneRun) {
  for (char separator : {'\n', '\0'}) {
    ListBench bench;
    std::string list;
    std::vector<std::vector<std::string>> blocks;
    const std::vector<std::string> body = {"Наименование формы: Сведения о деятельности",
                                           "Организация: ООО «Ромашка»", "Ошибки в документе не найдены."};
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
      const std::string name = "form " + std::to_string(i) + ".xls";
      bench.link(name);
      list += (i % 2 ? bench.dir.file(name) : name) + separator;  // absolute and relative
      expected += "ВЕРНО\t" + bench.dir.file(name) + kClean;
      blocks.push_back(testing::known_block(bench.dir.file(name), 2 * i, body));
    }
    bench.standard_input = list;
    std::vector<std::string> args = {"--files-from", "-"};
    if (separator == '\0') args.push_back("-0");
    Outcome o = bench.run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, expected + summary(1000, 1000, 0, 0, bench.default_report));
    EXPECT_EQ(read_bytes(bench.default_report), testing::report_bytes(blocks));
  }
}

// Each bad list must end the command with status 2, no output and no report. In the first case
// clean.xls comes before the missing list, yet no ВЕРНО line appears, so lists are read before any
// document is checked.
TEST(FilesFromTest, AListThatCannotBeReadEndsTheCommandBeforeAnyDocument) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // {dir} stands for the test's directory
  } cases[] = {
      {{"clean.xls", "--files-from", "missing.txt"}, "Список книг не прочитан: File not found.\n{dir}/missing.txt\n"},
      {{"--files-from", "gone/list.txt"}, "Список книг не прочитан: Invalid filename.\n{dir}/gone/list.txt\n"},
      {{"--files-from", "."}, "Список книг не прочитан: I/O error 21.\n{dir}/\n"},
      {{"--files-from"}, "После --files-from нужно имя файла со списком книг или «-».\n"},
      {{"--files-from=", "clean.xls"}, "После --files-from нужно имя файла со списком книг или «-».\n"},
      {{"-0", "clean.xls"}, "Ключ -0 задаёт разделитель списка --files-from, а списка нет.\n"},
  };
  for (const Case& c : cases) {
    ListBench bench;
    Outcome o = bench.run(c.args);
    std::string err = c.err;
    // The expected message ends with the list's path made absolute against the bench directory.
    // "." therefore shows as the directory followed by a slash.
    if (size_t at = err.find("{dir}"); at != std::string::npos) err.replace(at, 5, bench.dir.path().string());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, err);
    EXPECT_FALSE(std::filesystem::exists(bench.default_report));
  }
}

// A list made only of blank lines counts the same as giving no document.
TEST(FilesFromTest, AnEmptyListIsNothingToVerify) {
  ListBench bench;
  bench.standard_input = "\n\n";
  Outcome o = bench.run({"--files-from", "-"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "Выберите документ для проверки.\n");
  EXPECT_FALSE(std::filesystem::exists(bench.default_report));
}

// A file name or a form code holding control characters prints escaped, so
// that it cannot forge a line of output or reach the terminal raw; in the
// report such a character is '?'.
TEST(CleanOutputTest, ControlCharactersInAPathOrACodeAreEscaped) {
  // One document name carries a line feed, tabs, a title-setting escape ending in BEL, a
  // clear-screen sequence and a carriage return. A second fixture's form code carries control
  // characters of its own. On standard output each of these characters becomes a backslash escape,
  // and a backslash in the code is doubled.
  ListBench bench;
  bench.progress = true;
  const std::string forged = "x\nВЕРНО\tforged.xls\t\x1b]0;title\x07\x1b[2J\r.xls";
  const std::string forged_printed = "x\\nВЕРНО\\tforged.xls\\t\\x1b]0;title\\x07\\x1b[2J\\r.xls";
  bench.link(forged);
  const std::string code_file = bench.dir.file("code.xls");
  std::filesystem::create_symlink(fixture("form_code_control.xls"), code_file);
  // Names are separated by NUL, because the forged name holds a line feed that a line list would
  // split.
  bench.standard_input = forged + '\0' + "code.xls" + '\0';
  Outcome o = bench.run({"-0", "--files-from", "-"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "ВЕРНО\t" + bench.dir.file(forged_printed) + kClean + "НЕИЗВЕСТЕН\t" + code_file +
                       "\tкод формы «0606024\\nВЕРНО\\t/x.xls\\r\\\\» не из списка известных форм\n" +
                       summary(2, 1, 0, 1, bench.default_report));
  // The progress line on the terminal shows the path escaped too.
  EXPECT_NE(o.err.find("Проверка 1 из 2: " + bench.dir.file(forged_printed)), std::string::npos) << o.err;
  // Neither BEL nor the ESC ] opener of the title sequence may reach standard error raw.
  EXPECT_EQ(o.err.find('\x07'), std::string::npos);
  EXPECT_EQ(o.err.find("\x1b]"), std::string::npos);

  // The report is decoded from Windows-1251. Each control character in the file name appears there
  // as '?'.
  const std::string report = engine::decode_codepage(read_bytes(bench.default_report), 1251);
  EXPECT_NE(report.find("Файл: " + bench.dir.file("x?ВЕРНО?forged.xls??]0;title??[2J?.xls") + "\r\nДата: "),
            std::string::npos);
}

}  // namespace
}  // namespace vers::cli
