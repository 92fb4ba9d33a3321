// vers-check and its report: never over a document, one run at a time,
// added to when asked, and failures that name the report.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "cli/batch_bench.h"
#include "engine/codepage.h"
#include "platform/file_lock.h"

namespace vers::cli {
namespace {

using testing::fixture;
using testing::Outcome;
using testing::read_bytes;
using testing::summary;
using testing::write_bytes;
using Bench = testing::BatchBench;

// One case of a report that would overwrite a workbook. over_a_document picks which message is
// expected: the report is a document of this run, or only some other workbook. list is written to
// list.txt when it is not empty.
struct GuardCase {
  const char* name;
  std::vector<std::string> args;  // form.xls in the test's directory is the document
  std::string report;             // as the message names it, in the test's directory
  bool over_a_document;           // or over another workbook
  std::string list;               // a list file's lines, when the case has one
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class ReportOverAWorkbookTest : public ::testing::TestWithParam<GuardCase> {};

// form.xls can be reached through several names: a copy's own path, a symbolic link link.txt, a
// hard link hard.txt, and a directory link same that points back to the bench directory. Whichever
// name a case uses for its report, the run must refuse it and write nothing. It must exit 2, leave
// form.xls byte for byte as it was, and create no default report.
TEST_P(ReportOverAWorkbookTest, IsRefusedWithExitTwoAndNothingWritten) {
  const GuardCase& c = GetParam();
  Bench bench;
  const std::string document = bench.dir.file("form.xls");
  std::filesystem::copy_file(fixture("form_known_clean.xls"), document);
  std::filesystem::create_symlink(document, bench.dir.file("link.txt"));
  std::filesystem::create_hard_link(document, bench.dir.file("hard.txt"));
  std::filesystem::create_directory_symlink(bench.dir.path(), bench.dir.path() / "same");
  if (!c.list.empty()) write_bytes(bench.dir.file("list.txt"), c.list);
  const std::string original = read_bytes(document);

  Outcome o = bench.run(c.args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  const std::string report_line = "Отчёт: " + bench.dir.file(c.report) + "\n";
  // Over a document, the message has three lines and ends with the document's path. Over another
  // workbook, it stops after the report line.
  EXPECT_EQ(o.err, c.over_a_document ? "Отчёт нельзя записать поверх проверяемого документа, проверка не начата.\n" +
                                           report_line + "Документ: " + document + "\n"
                                     : "Отчёт нельзя записать поверх книги, проверка не начата.\n" + report_line);
  EXPECT_EQ(read_bytes(document), original);
  EXPECT_FALSE(std::filesystem::exists(bench.default_report));
}

// ADocumentOfAList is refused even though form.xls comes second in its list and --append is given.
// AWorkbookNotInTheList is refused even though form.xls is not one of the documents.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportOverAWorkbookTest,
    ::testing::Values(
        GuardCase{"TheSamePath", {"--report", "form.xls", "form.xls"}, "form.xls", true, ""},
        GuardCase{"AnotherPathToTheSameFile", {"--report", "same/form.xls", "form.xls"}, "same/form.xls", true, ""},
        GuardCase{"ASymbolicLink", {"--report=link.txt", "form.xls"}, "link.txt", true, ""},
        GuardCase{"AHardLink", {"--report", "hard.txt", "form.xls"}, "hard.txt", true, ""},
        GuardCase{"ADocumentOfAList", {"--append", "--report", "hard.txt", "--files-from", "list.txt"}, "hard.txt",
                  true, fixture("form_unknown_code.xls") + "\nform.xls\n"},
        // vers-check --report *.xls: the shell made the first workbook the report.
        GuardCase{"AWorkbookNotInTheList",
                  {"--report", "form.xls", fixture("form_known_errors.xls"), fixture("form_unknown_code.xls")},
                  "form.xls", false, ""}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// One case of a report that cannot be written. message is the expected first line of standard
// error, and make_directory puts a directory where the report would go.
struct FailureCase {
  const char* name;
  std::string report;  // in the test's directory, or absolute
  bool make_directory;
  std::string message;  // its first line
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReportFailureMessageTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportFailureMessageTest, NamesTheCauseAndThenTheReport) {
  const FailureCase& c = GetParam();
  Bench bench;
  // A name starting with '/' is used as it is, and any other is placed in the bench directory.
  // front() requires that no case has an empty report.
  const std::string report = c.report.front() == '/' ? c.report : bench.dir.file(c.report);
  if (c.make_directory) std::filesystem::create_directory(report);
  Outcome o = bench.run({"--report", report, fixture("form_known_clean.xls")});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // Standard error is the cause on one line, then the report's path on the next.
  EXPECT_EQ(o.err, c.message + "\n" + report + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ReportFailureMessageTest,
    ::testing::Values(FailureCase{"FolderMissing", "gone/Errors.txt", false, "Invalid filename."},
                      FailureCase{"AFolderInItsPlace", "Errors.txt", true, "I/O error 21."},
                      FailureCase{"NobodyMayWriteThere", "/sys/Errors.txt", false, "File access denied."},
                      FailureCase{"DiskFull", "/dev/full", false, "I/O error 28."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Four runs share one bench and one report, and each step states the blocks the report must hold
// afterwards. With --append on a missing report, the first run creates it. The second run, without
// --append, replaces the report. The third adds its block after the earlier two, and the fourth
// starts over.
TEST(BatchAppendTest, AddsTheRunsBlocksAfterAnEarlierRunsReport) {
  Bench bench;
  const std::string report = bench.dir.file("r.txt");
  const std::string clean = fixture("form_known_clean.xls"), unknown = fixture("form_unknown_code.xls");
  const std::vector<std::string> clean_body = {"Наименование формы: Сведения о деятельности",
                                               "Организация: ООО «Ромашка»", "Ошибки в документе не найдены."};
  // Without --append a missing report is made; with it, one is made too.
  struct Step {
    std::vector<std::string> args;
    // The numbers passed to the block helpers rise across the runs: 0, then 2 and 4, then 6, then
    // 8.
    std::vector<std::vector<std::string>> report;  // the blocks afterwards
  } steps[] = {
      {{"--append", "--report", report, unknown}, {testing::unknown_block(unknown, 0)}},
      {{"--report", report, clean, unknown},
       {testing::known_block(clean, 2, clean_body), testing::unknown_block(unknown, 4)}},
      {{"--report", report, "--append", clean},
       {testing::known_block(clean, 2, clean_body), testing::unknown_block(unknown, 4),
        testing::known_block(clean, 6, clean_body)}},
      {{"--report", report, unknown}, {testing::unknown_block(unknown, 8)}},
  };
  for (const Step& step : steps) {
    Outcome o = bench.run(step.args);
    // One document is unknown in some steps, which gives status 1. So 1 and below both count as a
    // finished run.
    EXPECT_LE(o.status, 1) << o.err;
    EXPECT_EQ(read_bytes(report), testing::report_bytes(step.report));
  }
}

// A process of the built program with its standard streams where given.
pid_t start_program(const std::vector<std::string>& args, const std::string& out, const std::string& err,
                    int err_fd = -1) {
  // The child reads standard input from /dev/null and writes standard output to out, truncating
  // it. Standard error goes to err_fd when one is given, and otherwise to the file err.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string program = testing::vers_check_program();
  // posix_spawn takes non-const char pointers. The strings outlive the call, so casting away const
  // is enough here.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value. The pid is set to -1 then, so callers
  // can catch the failure with ASSERT_GT(pid, 0).
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child. It returns -1 when waitpid fails or the child did not exit normally, a
// value that cannot be confused with exit codes 0 to 255.
int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The file lines of a report whose every block must be a known clean
// form's, whole; an empty result when one is not.
std::vector<std::string> file_lines_of_whole_blocks(const std::string& report_bytes) {
  const std::string text = engine::decode_codepage(report_bytes, 1251);
  std::vector<std::string> lines;
  // end + 2 steps over the CRLF. The loop stops once at reaches the text's size exactly.
  for (size_t at = 0, end; at < text.size(); at = end + 2) {
    end = text.find("\r\n", at);
    if (end == std::string::npos) return {};  // a line cut short
    lines.push_back(text.substr(at, end - at));
  }
  const std::vector<std::string> middle = {"Наименование формы: Сведения о деятельности",
                                           "Организация: ООО «Ромашка»", "Ошибки в документе не найдены."};
  std::vector<std::string> files;
  // Every block must be exactly nine lines: Файл, Дата, the three body lines, Проверка завершена,
  // and three empty lines. Two runs of 300 documents give 600 blocks, or 5400 lines. Any line out
  // of place, or a final block shorter than nine lines, empties the result, and an empty result
  // can match none of the expected lists.
  for (size_t i = 0; i < lines.size(); i += 9) {
    if (i + 9 > lines.size() || !lines[i].starts_with("Файл: ") || !lines[i + 1].starts_with("Дата: ") ||
        std::vector<std::string>(lines.begin() + i + 2, lines.begin() + i + 5) != middle ||
        !lines[i + 5].starts_with("Проверка завершена: ") || lines[i + 6] != "" || lines[i + 7] != "" ||
        lines[i + 8] != "")
      return {};
    files.push_back(lines[i].substr(std::string("Файл: ").size()));
  }
  return files;
}

// Two runs of the program on one report, started together, each over a
// list of documents of its own: one writes while the other waits, so every
// block is whole, none is lost, and each run's blocks stand together.
TEST(BatchProgramTest, TwoRunsStartedTogetherOnOneReportKeepEveryBlockWhole) {
  ASSERT_TRUE(std::filesystem::exists(testing::vers_check_program())) << "build the target vers-check first";
  // Each run checks 300 links named by its letter and number (a0.xls … a299.xls and b0.xls …
  // b299.xls). So the report's file lines show which run wrote each block.
  constexpr int kDocuments = 300;
  for (bool append : {true, false}) {
    testing::TempDir dir;
    const std::string report = dir.file("Errors.txt");
    std::vector<std::string> files[2];
    for (int run = 0; run < 2; ++run) {
      std::string list;
      for (int i = 0; i < kDocuments; ++i) {
        files[run].push_back(dir.file(std::string(1, char('a' + run)) + std::to_string(i) + ".xls"));
        std::filesystem::create_symlink(fixture("form_known_clean.xls"), files[run].back());
        list += files[run].back() + "\n";
      }
      write_bytes(dir.file("list" + std::to_string(run)), list);
    }
    pid_t runs[2];
    // Both processes are started before either is waited on, so the runs overlap.
    for (int run = 0; run < 2; ++run) {
      std::vector<std::string> args = {"--report", report, "--files-from", dir.file("list" + std::to_string(run))};
      if (append) args.insert(args.begin(), "--append");
      runs[run] = start_program(args, dir.file("out" + std::to_string(run)), dir.file("err" + std::to_string(run)));
      ASSERT_GT(runs[run], 0);
    }
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(exit_status(runs[run]), 0) << read_bytes(dir.file("err" + std::to_string(run)));
      // Standard error is a file rather than a terminal, so a run that waits for the report must
      // print nothing about it.
      EXPECT_EQ(read_bytes(dir.file("err" + std::to_string(run))), "");  // no terminal, no word of waiting
    }
    const std::vector<std::string> got = file_lines_of_whole_blocks(read_bytes(report));
    std::vector<std::string> a_then_b = files[0], b_then_a = files[1];
    a_then_b.insert(a_then_b.end(), files[1].begin(), files[1].end());
    b_then_a.insert(b_then_a.end(), files[0].begin(), files[0].end());
    // With --append, the two runs' blocks must appear as one whole run after the other, in either
    // order.
    if (append) {
      EXPECT_TRUE(got == a_then_b || got == b_then_a) << "blocks: " << got.size();
    } else {  // the later run started the report afresh: it holds that run's report, whole
      EXPECT_TRUE(got == files[0] || got == files[1]) << "blocks: " << got.size();
    }
  }
}

// A run that finds the report held by another waits, and says so when its
// standard error is a terminal (here a pseudo-terminal the test reads).
TEST(BatchProgramTest, ARunWaitingForTheReportSaysSoOnATerminal) {
  ASSERT_TRUE(std::filesystem::exists(testing::vers_check_program())) << "build the target vers-check first";
  // A pseudo-terminal pair stands in for a terminal. If the machine offers none, the test is
  // skipped rather than failed.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "this machine gives no pseudo-terminal";
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  testing::TempDir dir;
  const std::string report = dir.file("Errors.txt");
  // The test holds the report's lock itself, in its own process, before the program starts. The
  // program therefore has to wait for it.
  std::optional<platform::ExclusiveFileLock> other_run;
  other_run.emplace(report, nullptr);

  // The child's standard error is the terminal side of the pair. The test keeps only the master
  // side open, and reads what the child prints from it.
  const pid_t run = start_program({"--report", report, fixture("form_known_clean.xls")}, dir.file("out"), "", terminal);
  ASSERT_GT(run, 0);
  ::close(terminal);
  const std::string waiting = "Отчёт пишет другая проверка, ожидание её окончания: " + report;
  std::string shown;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reads the master in polls of up to one second each until the waiting message appears. It gives
  // up after sixty seconds, or as soon as a read returns nothing or fails.
  while (shown.find(waiting) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, size_t(n));
  }
  EXPECT_NE(shown.find(waiting), std::string::npos) << shown;
  // Nothing has been printed on standard output while the run waits, so no document was checked
  // before the lock was taken.
  EXPECT_EQ(read_bytes(dir.file("out")), "");  // nothing checked while it waits
  // Dropping the lock lets the waiting run go on. It must then finish with status 0 and the full
  // output.
  other_run.reset();
  EXPECT_EQ(exit_status(run), 0);
  EXPECT_EQ(read_bytes(dir.file("out")),
            "ВЕРНО\t" + fixture("form_known_clean.xls") + "\tформа 0609552, ошибок не найдено\n" +
                summary(1, 1, 0, 0, report));
  ::close(master);
}

}  // namespace
}  // namespace vers::cli
