/*
 * Tests for the batch checking command, run mostly in-process through the bench and once as the
 * built program. Each run prints one line per document, starting with ВЕРНО, ОШИБКИ or НЕИЗВЕСТЕН,
 * and then the ИТОГ summary line. The tests compare that output whole, together with the exit
 * status, standard error, the first bytes of the Windows-1251 report and the launches the shell
 * recorded. The cases expect 0 when every document is clean, 1 when any document has errors or an
 * unknown code, and 2 for a wrong command line, no document, or a run that stops at a failure.
 */
#include "cli/batch_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "cli/batch_bench.h"

namespace vers::cli {
namespace {

using testing::fixture;
using testing::read_bytes;
using testing::write_bytes;

using testing::Outcome;
using testing::summary;
using Bench = testing::BatchBench;

// One case of the parameterised suite: the fixtures passed as arguments in order, the expected
// exit status, and the per-document lines. It also holds the three counts the summary must show;
// the summary's document count is files.size().
struct DocumentsCase {
  const char* name;
  std::vector<std::string> files;  // fixtures
  int status;
  std::string lines;  // standard output before the summary; {N} stands for the N-th file's path
  int passed, failed, unknown;
};

// Gives gtest the case's name, so a failing instance is reported by name rather than as a byte
// dump of the struct.
void PrintTo(const DocumentsCase& c, std::ostream* os) { *os << c.name; }

// Replaces each {N} marker with the fixture path of files[N]. For example, with files {"a.xls",
// "b.xls"}, "{1}" becomes fixture("b.xls"). A marker whose index is not below files.size() is left
// as it stands.
std::string with_paths(std::string text, const std::vector<std::string>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    // The search restarts from the beginning after each replacement, so a marker that appears more
    // than once is replaced every time.
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), fixture(files[i]));
  }
  return text;
}

class BatchDocumentsTest : public ::testing::TestWithParam<DocumentsCase> {};

// The documents are passed as fixture paths with no options. The whole standard output must match,
// standard error must stay empty, and nothing may be launched.
TEST_P(BatchDocumentsTest, PrintsAnOutcomePerDocumentAndExitsByThem) {
  const DocumentsCase& c = GetParam();
  Bench bench;
  std::vector<std::string> args;
  for (const auto& f : c.files) args.push_back(fixture(f));
  Outcome o = bench.run(args);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, with_paths(c.lines, c.files) + summary(int(c.files.size()), c.passed, c.failed, c.unknown,
                                                          bench.default_report));
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(bench.shell.launched.empty());  // no --open
  // "Файл: " is six characters, and Windows-1251 stores each in one byte. So the report's first
  // six bytes must be exactly that encoded prefix.
  EXPECT_EQ(read_bytes(bench.default_report).substr(0, 6), engine::encode_windows1251("Файл: "));
}

// The last argument names each generated test after its case's name field. Those names must stay
// valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Documents, BatchDocumentsTest,
    ::testing::Values(
        DocumentsCase{"AllKnownAndClean",
                      {"form_known_clean.xls", "form_code_joined.ods"},
                      0,
                      "ВЕРНО\t{0}\tформа 0609552, ошибок не найдено\n"
                      "ВЕРНО\t{1}\tформа 0606024#0606021, ошибок не найдено\n",
                      2, 0, 0},
        DocumentsCase{"FailedChecks",
                      {"form_known_clean.xls", "form_known_errors.xlsx"},
                      1,
                      "ВЕРНО\t{0}\tформа 0609552, ошибок не найдено\n"
                      "ОШИБКИ\t{1}\tформа 0606024, не выполнено проверок: 6\n",
                      1, 1, 0},
        DocumentsCase{"UnknownCode",
                      {"form_code_number.xls"},
                      1,
                      "НЕИЗВЕСТЕН\t{0}\tкод формы «606024» не из списка известных форм\n",
                      0, 0, 1}),
    [](const ::testing::TestParamInfo<DocumentsCase>& info) { return info.param.name; });

// The path lies in the bench directory but is never created. Only the prefix up to "не прочитан: "
// is compared, because the reading error follows it. The summary counts the document as unknown,
// and the report holds a single unknown block.
TEST(BatchCommandTest, AnUnreadableDocumentIsUnknownWithTheReason) {
  Bench bench;
  const std::string missing = bench.dir.file("нет.xls");
  Outcome o = bench.run({missing});
  EXPECT_EQ(o.status, 1);
  const std::string start = "НЕИЗВЕСТЕН\t" + missing + "\tкод формы не прочитан: ";
  EXPECT_EQ(o.out.substr(0, start.size()), start);
  EXPECT_NE(o.out.find(summary(1, 0, 0, 1, bench.default_report)), std::string::npos);
  EXPECT_EQ(read_bytes(bench.default_report), testing::report_bytes({testing::unknown_block(missing, 0)}));
}

// Three command lines with no document, each with its own fresh bench. Each must exit 2 and leave
// the earlier report's "old\r\n" untouched. The relative other.txt would resolve into the bench
// directory, and it must never appear.
TEST(BatchCommandTest, NoDocumentShowsTheMessageAndLeavesTheReport) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"--open"}, {"--report", "other.txt"}}) {
    Bench bench;
    write_bytes(bench.default_report, "old\r\n");
    Outcome o = bench.run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Выберите документ для проверки.\n");
    EXPECT_EQ(read_bytes(bench.default_report), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(bench.dir.file("other.txt")));
    EXPECT_TRUE(bench.shell.launched.empty());
  }
}

// The second document stops the run. Standard output holds only the first document's line, with no
// line for the third and no summary. Standard error must name T_Check and end with a full stop and
// a line feed.
TEST(BatchCommandTest, AFailureEndsTheRunWithItsTextAndAFullStop) {
  Bench bench;
  Outcome o = bench.run({fixture("form_known_clean.xls"), fixture("form_no_t_check.xls"),
                         fixture("form_known_errors.xls")});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "ВЕРНО\t" + fixture("form_known_clean.xls") + "\tформа 0609552, ошибок не найдено\n");
  ASSERT_FALSE(o.err.empty());
  EXPECT_NE(o.err.find("T_Check"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.substr(o.err.size() - 2), ".\n");
}

// Relative paths resolve against the bench directory, which is the working directory handed in.
// Ordinary `.`, `..` and doubled slashes are removed textually, so the link name ссылка stays in
// the printed path. The report "out/../отчёт.txt" lands at base/отчёт.txt even though out does not
// exist, and the default report is not written.
TEST(BatchCommandTest, PathsAreMadeAbsoluteAndNormalisedWithoutResolvingLinks) {
  Bench bench;
  std::filesystem::create_directories(bench.dir.path() / "Формы" / "2008");
  std::filesystem::copy_file(fixture("form_known_clean.xls"), bench.dir.path() / "Формы" / "2008" / "ф.xls");
  std::filesystem::create_directory_symlink(bench.dir.path() / "Формы", bench.dir.path() / "ссылка");
  const std::string base = bench.dir.path().string();
  Outcome o = bench.run({"./Формы/2008/../2008/ф.xls", "ссылка//2008/./ф.xls", "--report", "out/../отчёт.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string report = base + "/отчёт.txt";
  EXPECT_EQ(o.out, "ВЕРНО\t" + base + "/Формы/2008/ф.xls\tформа 0609552, ошибок не найдено\n"
                   "ВЕРНО\t" + base + "/ссылка/2008/ф.xls\tформа 0609552, ошибок не найдено\n" +
                   summary(2, 2, 0, 0, report));
  const std::string text = read_bytes(report);
  // The first document's block must start the report at offset 0. The second block only has to
  // appear somewhere after it.
  EXPECT_EQ(text.find(engine::encode_windows1251("Файл: " + base + "/Формы/2008/ф.xls\r\n")), 0u);
  EXPECT_NE(text.find(engine::encode_windows1251("Файл: " + base + "/ссылка/2008/ф.xls\r\n")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bench.default_report));

  // An absolute path ignores the base. A relative path is joined to the base and then normalised,
  // so "../c.xls" on "/w/d" loses d and gives "/w/c.xls".
  EXPECT_EQ(absolute_document_path("/a/./b/../c.xls", "/ignored"), "/a/c.xls");
  EXPECT_EQ(absolute_document_path("c.xls", "/w/d"), "/w/d/c.xls");
  EXPECT_EQ(absolute_document_path("../c.xls", "/w/d"), "/w/c.xls");
}

// Without --open nothing is launched. With it there must be exactly one launch, and the first
// element of the recorded pair is the report's path.
TEST(BatchCommandTest, OpensTheReportOnlyWhenAsked) {
  struct Case {
    std::vector<std::string> options;
    bool opened;
  } cases[] = {{{}, false}, {{"--open"}, true}};
  for (const Case& c : cases) {
    Bench bench;
    std::vector<std::string> args = c.options;
    args.push_back(fixture("form_known_clean.xls"));
    EXPECT_EQ(bench.run(args).status, 0);
    ASSERT_EQ(bench.shell.launched.size(), c.opened ? 1u : 0u);
    if (c.opened) { EXPECT_EQ(bench.shell.launched[0].first, bench.default_report); }
  }
}

// Each bad command line must exit 2 with its message on standard error only, before any report is
// created. "--report=" with an empty value counts as a missing name even when a document follows
// it.
TEST(BatchCommandTest, WrongCommandLinesExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--report"}, "После --report нужно имя файла отчёта.\n"},
      {{"--report=", "a.xls"}, "После --report нужно имя файла отчёта.\n"},
      {{"--verbose", "a.xls"}, "Неизвестный ключ «--verbose»; справка: vers-check --help.\n"},
  };
  for (const Case& c : cases) {
    Bench bench;
    Outcome o = bench.run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(bench.default_report));
  }
}

// After "--", "--open" is not an option. It is a document path, resolved in the bench directory;
// the file does not exist, so it is unknown and gives status 1, and the shell launches nothing.
TEST(BatchCommandTest, AfterTwoDashesEveryArgumentIsAPath) {
  Bench bench;
  Outcome o = bench.run({"--", "--open"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.find("НЕИЗВЕСТЕН\t" + bench.dir.file("--open") + "\t"), 0u);
  EXPECT_TRUE(bench.shell.launched.empty());
}

// Progress is written to standard error only when the bench's progress flag is set. Otherwise
// standard error stays empty even though one document is unknown.
TEST(BatchCommandTest, ShowsProgressOnlyWhenAsked) {
  for (bool progress : {false, true}) {
    Bench bench;
    bench.progress = progress;
    Outcome o = bench.run({fixture("form_known_clean.xls"), fixture("form_unknown_code.xls")});
    EXPECT_EQ(o.status, 1);
    if (progress) {
      EXPECT_NE(o.err.find("Проверка 2 из 2: " + fixture("form_unknown_code.xls")), std::string::npos);
      // The last four bytes are a carriage return followed by ESC [ K, which erases the progress
      // line.
      EXPECT_EQ(o.err.substr(o.err.size() - 4), "\r\033[K");  // the line is wiped at the end
    } else {
      EXPECT_EQ(o.err, "");
    }
  }
}

// The help text must contain each option, each outcome word, the exit-status heading, and "\xHH",
// the form used for escaped control characters.
TEST(BatchCommandTest, HelpDescribesTheOptionsAndExitStatuses) {
  Bench bench;
  Outcome o = bench.run({"--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* word : {"--report", "--open", "--append", "--files-from", "-0", "-print0 |", "ВЕРНО", "ОШИБКИ",
                           "НЕИЗВЕСТЕН", "ИТОГ", "Код выхода", "\\xHH"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
}

// The program itself: main hands every command line but --query and --help
// to the checker, and the report lands beside the program by default.
TEST(BatchProgramTest, RunsTheCheckerFromTheCommandLine) {
  // Runs the built program as a process; it must be built before this test.
  const std::string program = testing::vers_check_program();
  ASSERT_TRUE(std::filesystem::exists(program)) << "build the target vers-check first";
  testing::TempDir dir;
  struct Case {
    std::string args;
    int status;
    std::string out_start;
    std::string err;
  } cases[] = {
      {"--report " + dir.file("r.txt") + " " + fixture("form_known_clean.xls"), 0, "ВЕРНО\t", ""},
      {"--report=" + dir.file("r.txt") + " " + fixture("form_known_errors.xls"), 1, "ОШИБКИ\t", ""},
      {"", 2, "", "Выберите документ для проверки.\n"},
      {"--help", 0, "vers-check", ""},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file("out"), err = dir.file("err");
    // std::system runs the line through the shell, and the arguments and paths are joined without
    // quoting. So every fixture and temporary path here must be free of spaces and shell
    // characters.
    int raw = std::system((program + " " + c.args + " >" + out + " 2>" + err).c_str());
    // WIFEXITED is false when the process died from a signal, and then its status would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
    // Standard output is compared only by its prefix, because the lines that follow carry paths
    // that vary with the machine. Standard error is compared whole.
    EXPECT_EQ(read_bytes(out).substr(0, c.out_start.size()), c.out_start) << c.args;
    EXPECT_EQ(read_bytes(err), c.err) << c.args;
  }
}

}  // namespace
}  // namespace vers::cli
