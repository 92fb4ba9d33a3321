/*
 * Tests FormRun, which walks a list of workbook documents, reads each ticked one's form code,
 * checks it against the accepted codes, writes one block per document into a report file, and then
 * hands the report to the shell. RunBench bundles a run with recording message boxes, a recording
 * shell, a ticking clock and a report path in a temporary directory. RecordingObserver collects
 * the list positions that started and each DocumentOutcome. known_block, unknown_block and
 * report_bytes build the expected report bytes for comparison. Further tests cover report I/O
 * failures, the connection string ConnectToForm builds, path splitting, code acceptance, and the
 * writer Verification called directly.
 */
#include "verify/form_run.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/error.h"
#include "platform/text_file.h"
#include "verify/child_process.h"
#include "verify/document_path.h"
#include "verify/run_support.h"

namespace vers::verify {
namespace {

using testing::fixture;
using testing::known_block;
using testing::read_bytes;
using testing::report_bytes;
using testing::RunBench;
using testing::unknown_block;
using testing::write_bytes;
using Kind = DocumentOutcome::Kind;

// These are lines of the known-document blocks. kNoErrors closes a block in which no check failed.
const std::string kTitle = "Наименование формы: Сведения о численности работников";
const std::string kOrganisation = "Организация: ООО «Ромашка»";
const std::string kNoErrors = "Ошибки в документе не найдены.";

// One ticked document in a list of its own.
struct DocumentCase {
  std::string name;
  std::string file;
  std::vector<std::string> body;  // lines between the date and completion lines; empty: unknown
  Kind kind;
  std::string code;
  // This is the count the observer must receive. It comes from the run, not from the body lines:
  // the known-errors body holds five check lines but expects 6.
  size_t failed_checks;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

// This is the body for the form with failed checks. Its last entry is an empty line.
std::vector<std::string> failed_checks_of_known_errors() {
  // Only ORDER BY ID_Form, ID_Section, ID_Rule, ID_Check (as numbers) gives
  // this order; the sheet holds the rows otherwise.
  return {kTitle,
          kOrganisation,
          "Раздел 1, строка 02: женщин больше общей численности",
          "Раздел 1: повтор",
          "Раздел 1: повтор",
          "Раздел 1, строка 01: численность не заполнена",
          "Раздел 2, строка 03: моложе 30 лет больше общей численности",
          ""};
}

class SingleDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(SingleDocumentTest, WritesTheDocumentsReportBlock) {
  const DocumentCase& c = GetParam();
  RunBench bench;
  std::string path = c.file;
  // Two file values are markers, not fixtures. not-a-workbook writes a text file under an .xls
  // name, and missing points at a file never created. Both must come out as CodeUnread.
  if (c.file == "not-a-workbook") {
    path = bench.dir.file("notes.xls");
    write_bytes(path, "Это не книга, а заметки.\n");
  } else if (c.file == "missing") {
    path = bench.dir.file("missing.xls");
  }
  testing::RecordingObserver observer;
  // A single ticked item: the run completes even when the document cannot be read.
  EXPECT_EQ(bench.run.VerifyDocuments(DocumentItems({{path, true}}), &observer), RunEnd::Completed);

  // Each case yields exactly one block, numbered 0: either a known block with its body, or the
  // unknown-document block.
  const auto block = c.kind == Kind::Known ? known_block(path, 0, c.body) : unknown_block(path, 0);
  EXPECT_EQ(read_bytes(bench.report), report_bytes({block}));
  ASSERT_EQ(observer.reported.size(), 1u);
  EXPECT_EQ(observer.reported[0].kind, c.kind);
  EXPECT_EQ(observer.reported[0].code, c.code);
  EXPECT_EQ(observer.reported[0].failed_checks, c.failed_checks);
  EXPECT_EQ(observer.reported[0].path, path);
  // A failure text is present only when the code could not be read.
  EXPECT_EQ(observer.reported[0].failure.empty(), c.kind != Kind::CodeUnread);
  EXPECT_TRUE(bench.boxes.shown.empty());
  // After the run, the report is launched once in Normal mode, the connection and query are
  // closed, and the document's path is kept.
  ASSERT_EQ(bench.shell.launched.size(), 1u);
  EXPECT_EQ(bench.shell.launched[0].first, bench.report);
  EXPECT_EQ(bench.shell.launched[0].second, platform::ShowMode::Normal);
  EXPECT_FALSE(bench.run.connection().connected());
  EXPECT_FALSE(bench.run.query().active());
  EXPECT_EQ(bench.run.form_file_path(), path);
}

std::vector<DocumentCase> document_cases() {
  // CodeAsNumber, CodeWithTrailingBlank and TwoCodesReversed show the code is compared as exact
  // text. A lost leading zero, a kept blank or a reversed pair is enough to make it unaccepted.
  std::vector<DocumentCase> cases = {
      {"KnownWithFailedChecks", fixture("form_known_errors.xls"), failed_checks_of_known_errors(), Kind::Known,
       "0606024", 6},
      {"KnownWithoutFailedChecks", fixture("form_known_clean.xls"),
       {"Наименование формы: Сведения о деятельности", kOrganisation, kNoErrors}, Kind::Known, "0609552", 0},
      {"CodeNotListed", fixture("form_unknown_code.xls"), {}, Kind::CodeNotAccepted, "0606025", 0},
      {"CodeAsNumber", fixture("form_code_number.xls"), {}, Kind::CodeNotAccepted, "606024", 0},
      {"CodeWithTrailingBlank", fixture("form_code_blank.xls"), {}, Kind::CodeNotAccepted, "0606024 ", 0},
      {"TwoCodesInListOrder", fixture("form_code_joined.xls"), {kTitle, kOrganisation, kNoErrors}, Kind::Known,
       "0606024#0606021", 0},
      {"TwoCodesReversed", fixture("form_code_joined_reverse.xls"), {}, Kind::CodeNotAccepted, "0606021#0606024", 0},
      {"SeveralCodeAndNameRows", fixture("form_several_okud.xls"), {kTitle, "Организация: ООО «Первая»", kNoErrors},
       Kind::Known, "0606021", 0},
      {"NoFormNameRow", fixture("form_no_formname.xls"), {"", kOrganisation, kNoErrors}, Kind::Known, "0606020", 0},
      {"NullNamesAndValues", fixture("form_null_names.xls"),
       {"", "Без подписи", "Раздел 1, строка 02: женщин больше общей численности"}, Kind::Known, "0606026", 1},
      {"EmptyDataAdr", fixture("form_empty_data_adr.xls"), {}, Kind::CodeUnread, "", 0},
      {"NoDataAdr", fixture("form_no_data_adr.xls"), {}, Kind::CodeUnread, "", 0},
      {"MissingFile", "missing", {}, Kind::CodeUnread, "", 0},
      {"NotAWorkbook", "not-a-workbook", {}, Kind::CodeUnread, "", 0},
  };
  // The same form as every writer of workbooks saves it.
  for (const char* format : {"ods", "xlsx", "gnumeric.xls", "biff7.xls"}) {
    // Dots become underscores because gtest parameter names may hold only letters, digits and
    // underscores. Each saved format must give the same outcome as the .xls fixture.
    std::string name = std::string("KnownWithFailedChecks_") + format;
    for (char& ch : name)
      if (ch == '.') ch = '_';
    cases.push_back({name, fixture(std::string("form_known_errors.") + format),
                     failed_checks_of_known_errors(), Kind::Known, "0606024", 6});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Documents, SingleDocumentTest, ::testing::ValuesIn(document_cases()),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

// What becomes of the formulas of each document: the checks that could not
// be computed, and, when every formula is computed, the cells whose saved
// results differ.
TEST(FormRunTest, OutcomesTellOfChecksNotComputedAndOfStaleResults) {
  // The same two documents run with recalculate_all off and on. The uncomputable workbook reports
  // 2 failed and 2 not-computed checks either way. The stale workbook shows 2 failures and 2
  // differences only when recalculation is on.
  for (bool recalc : {false, true}) {
    RunBench bench;
    bench.run.set_recalculate_all(recalc);
    testing::RecordingObserver observer;
    DocumentItems list(
        {{fixture("formula/formula_uncomputable.xlsx"), true}, {fixture("formula/formula_form.stale.ods"), true}});
    ASSERT_EQ(bench.run.VerifyDocuments(list, &observer), RunEnd::Completed);
    ASSERT_EQ(observer.reported.size(), 2u);
    EXPECT_EQ(observer.reported[0].failed_checks, 2u);
    EXPECT_EQ(observer.reported[0].not_computed_checks, 2u);
    EXPECT_EQ(observer.reported[0].differences.count, 0u);
    EXPECT_EQ(observer.reported[1].failed_checks, recalc ? 2u : 0u);
    EXPECT_EQ(observer.reported[1].not_computed_checks, 0u);
    EXPECT_EQ(observer.reported[1].differences.count, recalc ? 2u : 0u);
  }
}

TEST(FormRunTest, WalksTheTickedItemsInOrderIntoTheEmptiedReport) {
  RunBench bench;
  // A leftover report shows the run empties the file before its first block.
  write_bytes(bench.report, "the report of an earlier run\r\n");
  const std::string missing = bench.dir.file("нет такого.xls");
  // The unticked second item is skipped. The second argument of the block helpers rises by 2 per
  // written block (0, 2, 4, 6), not by list position.
  DocumentItems list({{fixture("form_known_errors.xls"), true},
                      {fixture("form_known_clean.xls"), false},
                      {missing, true},
                      {fixture("form_unknown_code.xls"), true},
                      {fixture("form_known_clean.xls"), true}});
  testing::RecordingObserver observer;
  ASSERT_EQ(bench.run.VerifyDocuments(list, &observer), RunEnd::Completed);

  EXPECT_EQ(read_bytes(bench.report),
            report_bytes({known_block(fixture("form_known_errors.xls"), 0, failed_checks_of_known_errors()),
                          unknown_block(missing, 2), unknown_block(fixture("form_unknown_code.xls"), 4),
                          known_block(fixture("form_known_clean.xls"), 6,
                                      {"Наименование формы: Сведения о деятельности", kOrganisation, kNoErrors})}));
  // started holds list positions, so the skipped position 1 is absent.
  EXPECT_EQ(observer.started, (std::vector<size_t>{0, 2, 3, 4}));
  EXPECT_TRUE(bench.boxes.shown.empty());
  EXPECT_EQ(bench.shell.launched.size(), 1u);
  // The last document's path stays; the fields of the last opening too.
  EXPECT_EQ(bench.run.form_file_path(), fixture("form_known_clean.xls"));
  EXPECT_EQ(bench.run.form_file_name(), "form_known_clean.xls");
}

// An empty list and an all-unticked list behave alike. Each gives NothingToVerify, one information
// box, the old report untouched, no launch, no start, and no clock reading.
TEST(FormRunTest, NothingTickedShowsTheMessageOnceAndTouchesNothing) {
  struct Case {
    const char* name;
    std::vector<DocumentItem> items;
  } cases[] = {
      {"empty list", {}},
      {"nothing ticked", {{fixture("form_known_clean.xls"), false}, {fixture("form_known_errors.xls"), false}}},
  };
  for (const Case& c : cases) {
    RunBench bench;
    write_bytes(bench.report, "old\r\n");
    testing::RecordingObserver observer;
    EXPECT_EQ(bench.run.VerifyDocuments(DocumentItems(c.items), &observer), RunEnd::NothingToVerify) << c.name;
    ASSERT_EQ(bench.boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(bench.boxes.shown[0].kind, testing::BoxShown::Kind::Information);
    EXPECT_EQ(bench.boxes.shown[0].text, "Выберите документ для проверки.");
    EXPECT_EQ(read_bytes(bench.report), "old\r\n") << c.name;
    EXPECT_TRUE(bench.shell.launched.empty()) << c.name;
    EXPECT_TRUE(observer.started.empty()) << c.name;
    EXPECT_EQ(bench.clock.readings(), 0) << c.name;
  }
}

// A ticked last item alone is enough, and its block is numbered 0 as the first one written.
TEST(FormRunTest, OnlyTheLastItemTicked) {
  RunBench bench;
  DocumentItems list({{fixture("form_known_errors.xls"), false}, {fixture("form_unknown_code.xls"), true}});
  EXPECT_EQ(bench.run.VerifyDocuments(list), RunEnd::Completed);
  EXPECT_EQ(read_bytes(bench.report), report_bytes({unknown_block(fixture("form_unknown_code.xls"), 0)}));
  EXPECT_TRUE(bench.boxes.shown.empty());
  EXPECT_EQ(bench.shell.launched.size(), 1u);
}

// A statement the workbook cannot answer ends the run inside the writer:
// the earlier block is complete, nothing of the broken one is in the file,
// the later document is never opened and the report is not handed to the
// shell.
TEST(FormRunTest, AFailureOfTheWriterEndsTheRunWithEarlierBlocksComplete) {
  // The middle workbook makes the writer throw EngineError. VerifyDocuments lets it through
  // unchanged, so the first block stays whole in the report.
  RunBench bench;
  DocumentItems list({{fixture("form_known_clean.xls"), true},
                      {fixture("form_no_t_check.xls"), true},
                      {fixture("form_known_errors.xls"), true}});
  testing::RecordingObserver observer;
  EXPECT_THROW(bench.run.VerifyDocuments(list, &observer), engine::EngineError);

  EXPECT_EQ(read_bytes(bench.report),
            report_bytes({known_block(fixture("form_known_clean.xls"), 0,
                                      {"Наименование формы: Сведения о деятельности", kOrganisation, kNoErrors})}));
  // Position 1 started but never reached the observer, and position 2 never started.
  EXPECT_EQ(observer.started, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(observer.reported.size(), 1u);
  EXPECT_TRUE(bench.shell.launched.empty());
  EXPECT_TRUE(bench.boxes.shown.empty());

  // The connection is left as the failure found it; the next run starts clean.
  EXPECT_TRUE(bench.run.connection().connected());
  EXPECT_EQ(bench.run.VerifyDocuments(DocumentItems({{fixture("form_unknown_code.xls"), true}})), RunEnd::Completed);
  // The block's number is 3, carried on from the failed run rather than restarting at 0.
  EXPECT_EQ(read_bytes(bench.report), report_bytes({unknown_block(fixture("form_unknown_code.xls"), 3)}));
  EXPECT_FALSE(bench.run.connection().connected());
}

// What becomes of the report once the first block is in it.
enum class AfterFirstBlock {
  Nothing,
  Removed,
  Replaced,  // moved away, and another program's file put in its place
};

struct IoFailureCase {
  const char* name;
  std::string report_name;  // inside the test's directory, or an absolute path
  std::string old_report;   // what stands in the file before the run; "-": no file,
                            // "<directory>": a directory in its place
  AfterFirstBlock after_first;
  std::string text;  // the cause of the InOutError
  size_t blocks_reported;  // documents that reached the observer
  std::optional<std::string> report_afterwards;  // its bytes; nothing: no file
};

void PrintTo(const IoFailureCase& c, std::ostream* os) { *os << c.name; }

class ReportFailureTest : public ::testing::TestWithParam<IoFailureCase> {};

const std::string kAnotherProgramsFile = "another program's file\r\n";

TEST_P(ReportFailureTest, EndsTheRunAndLeavesWhatWasWritten) {
  const IoFailureCase& c = GetParam();
  testing::TempDir dir;
  testing::RecordingBoxes boxes;
  testing::RecordingShell shell;
  testing::TickingClock clock;
  // Absolute names are used as given; other names go into the test's directory.
  const std::string report = c.report_name.front() == '/' ? c.report_name : dir.file(c.report_name);
  if (c.old_report == "<directory>")
    std::filesystem::create_directory(report);
  else if (c.old_report != "-")
    write_bytes(report, c.old_report);
  // The run is built here rather than through RunBench, so each case can choose the report path
  // and what stands there.
  FormRun run(boxes, shell, clock, testing::russian_time(), report);
  testing::RecordingObserver observer;
  // The hook runs after the first block is written and reported, before the second document is
  // opened.
  observer.after_report = [&](const DocumentOutcome&) {
    if (c.after_first == AfterFirstBlock::Removed) std::filesystem::remove(report);
    if (c.after_first == AfterFirstBlock::Replaced) {
      std::filesystem::rename(report, dir.file("moved.txt"));
      write_bytes(report, kAnotherProgramsFile);
    }
  };
  DocumentItems list({{fixture("form_unknown_code.xls"), true}, {fixture("form_known_clean.xls"), true}});
  try {
    run.VerifyDocuments(list, &observer);
    FAIL() << "the run did not fail";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.cause(), c.text);
    EXPECT_EQ(e.path(), report);  // the message names the report
  }
  EXPECT_EQ(observer.reported.size(), c.blocks_reported);
  // The report must be a regular file afterwards only where the case expects bytes. A removed
  // report stays gone, and a replaced one keeps the other program's bytes.
  EXPECT_EQ(std::filesystem::is_regular_file(report), c.report_afterwards.has_value());
  if (c.report_afterwards) { EXPECT_EQ(read_bytes(report), *c.report_afterwards); }
  if (c.after_first == AfterFirstBlock::Replaced) {
    // The run wrote its first block into the file it locked, and nothing more anywhere.
    EXPECT_EQ(read_bytes(dir.file("moved.txt")), report_bytes({unknown_block(fixture("form_unknown_code.xls"), 0)}));
  }
  // No failure ever launches the report.
  EXPECT_TRUE(shell.launched.empty());
}

// Removal and replacement both give File not found, because the run appends only to the file it
// first created. A missing directory, /sys and a directory in the report's place fail before any
// block, so no outcome is reported.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReportFailureTest,
    ::testing::Values(
        IoFailureCase{"ReportRemovedDuringTheRun", "Errors.txt", "-", AfterFirstBlock::Removed, "File not found", 1,
                      std::nullopt},
        IoFailureCase{"ReportReplacedDuringTheRun", "Errors.txt", "old\r\n", AfterFirstBlock::Replaced,
                      "File not found", 1, kAnotherProgramsFile},
        IoFailureCase{"DirectoryMissing", "gone/Errors.txt", "-", AfterFirstBlock::Nothing, "Invalid filename", 0,
                      std::nullopt},
        IoFailureCase{"DirectoryNobodyMayWrite", "/sys/Errors.txt", "-", AfterFirstBlock::Nothing,
                      "File access denied", 0, std::nullopt},
        IoFailureCase{"ReportIsADirectory", "Errors.txt", "<directory>", AfterFirstBlock::Nothing, "I/O error 21", 0,
                      std::nullopt}),
    [](const ::testing::TestParamInfo<IoFailureCase>& info) { return info.param.name; });

// Makes the report read-only for this process. Root ignores permission
// bits, so as root the directory becomes a read-only bind mount inside a
// mount namespace of the process's own, which ends with the process.
// Returns why that could not be done, or nothing when it was.
const std::string kCannotSetUp = "cannot set up: ";

// Without root, chmod 0444 is enough. A bind mount must exist before its flags can be changed, so
// the bind and the read-only remount come in that order. Any failing step returns its name with
// strerror(errno).
std::optional<std::string> make_report_read_only(const std::string& dir, const std::string& report) {
  auto failed = [](const char* step) { return std::string(step) + ": " + std::strerror(errno); };
  if (geteuid() != 0) {
    if (::chmod(report.c_str(), 0444) != 0) return failed("chmod");
    return std::nullopt;
  }
  if (std::optional<std::string> why = testing::own_mount_namespace()) return why;
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("a bind mount");
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return failed("a read-only remount");
  return std::nullopt;
}

TEST(FormRunTest, AReadOnlyReportAtTheFirstCallIsDeniedAndKeepsTheOldReport) {
  RunBench bench;
  write_bytes(bench.report, "old report\r\n");
  // The run goes on in a child, so that the mount namespace stays its own.
  const std::string said = testing::result_in_child([&] {
    // A setup failure comes back prefixed with kCannotSetUp, so the parent can skip the test
    // rather than fail it.
    if (std::optional<std::string> why = make_report_read_only(bench.dir.path().string(), bench.report))
      return kCannotSetUp + *why;
    try {
      bench.run.VerifyDocuments(DocumentItems({{fixture("form_known_clean.xls"), true}}));
      return std::string("the run did not fail");
    } catch (const platform::InOutError& e) {
      // The cause and path travel back to the parent as one string through the child's pipe.
      return e.cause() + " | " + e.path();
    }
  });
  if (said.starts_with(kCannotSetUp)) GTEST_SKIP() << "this machine cannot make the report read-only for root: " << said;
  EXPECT_EQ(said, "File access denied | " + bench.report);
  // The read-only file keeps its old bytes, so nothing was truncated before the denial.
  EXPECT_EQ(read_bytes(bench.report), "old report\r\n");
}

TEST(FormRunTest, ConnectToFormKeepsThePathsPartsAndTheConnectionString) {
  testing::TempDir dir;
  // canonical resolves the temporary directory, because the expected folder and connection string
  // hold the resolved path.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directories(dir.path() / "Отчёты; {2008}");
  std::filesystem::copy_file(fixture("form_known_clean.xls"), dir.path() / "Отчёты; {2008}" / "форма:1.xls");
  std::filesystem::copy_file(fixture("form_known_clean.xls"), dir.path() / "plain.xls");
  // A value holding ';' or a brace is wrapped in braces, and a closing brace inside it is doubled.
  // For example, {2008} is written as {2008}} inside the DBQ and DefaultDir values.
  struct Case {
    std::string path;
    bool connects;
    std::string file_name;
    std::string dir_short;
    std::string conn_string;
  } cases[] = {
      {dir.file("plain.xls"), true, "plain.xls", real,
       "DSN=DataVELM;DBQ=" + real + "/plain.xls;DefaultDir=" + real + ";"},
      // A ';' or a brace in the path is enclosed in braces, so the document
      // still opens; a ':' is part of the file name.
      {dir.file("Отчёты; {2008}/форма:1.xls"), true, "форма:1.xls", real + "/Отчёты; {2008}",
       "DSN=DataVELM;DBQ={" + real + "/Отчёты; {2008}}/форма:1.xls};DefaultDir={" + real + "/Отчёты; {2008}}};"},
      {dir.file("missing.xls"), false, "", "", ""},
      {dir.file("no such dir/plain.xls"), false, "", "", ""},
  };
  RunBench bench;
  for (const Case& c : cases) {
    // The cases run in order on one bench. A failed connect leaves the file name, folder and
    // connection string empty rather than keeping the last success.
    EXPECT_EQ(bench.run.ConnectToForm(c.path), c.connects) << c.path;
    EXPECT_EQ(bench.run.connection().connected(), c.connects) << c.path;
    EXPECT_EQ(bench.run.form_file_name(), c.file_name) << c.path;
    EXPECT_EQ(bench.run.form_dir_short(), c.dir_short) << c.path;
    EXPECT_EQ(bench.run.form_conn_string(), c.conn_string) << c.path;
  }
}

// The directory is the text before the last '/'. It keeps that '/' when the text before it is
// empty or itself ends in '/': '/report.xls' gives '/', and '/d//report.xls' gives '/d//'. A ':'
// is an ordinary character, so 'D:report.xls' has no directory.
TEST(DocumentPathTest, SplitsAtTheLastSlash) {
  struct Case {
    std::string path, directory, file_name;
  } cases[] = {
      {"/home/u/Отчёты/report_03.xls", "/home/u/Отчёты", "report_03.xls"},
      {"/report.xls", "/", "report.xls"},
      {"//report.xls", "//", "report.xls"},
      {"/d//report.xls", "/d//", "report.xls"},
      {"report.xls", "", "report.xls"},
      {"D:report.xls", "", "D:report.xls"},
      {"/d/a:b/c:d.xls", "/d/a:b", "c:d.xls"},
      {"/d/", "/d", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    DocumentPathParts parts = split_document_path(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.file_name, c.file_name) << c.path;
  }
}

// In these cases a code is accepted only when it appears framed by '#' in the accepted list. So a
// joined pair must appear in list order, and a stray '#', a blank or a missing digit is refused.
TEST(FormIdCheckTest, AcceptsACodeFramedByHashesInTheList) {
  struct Case {
    const char* code;
    bool accepted;
  } cases[] = {
      {"0606024", true},  {"0000002", true},          {"0609546", true},           {"0606021#0606020", true},
      {"606024", false},  {"0606025", false},         {"0606024 ", false},         {" 0606024", false},
      {"", false},        {"0606021#0606024", false}, {"#0606024", false},         {"060602", false},
      {"0", false},       {"0606024#", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FormRun::Form_ID_Check(c.code), c.accepted) << '"' << c.code << '"';
}

// The writer called directly, on a connected workbook, with code texts the
// run never passes.
TEST(VerificationTest, TheCodeTextChoosesTheBranchByByteOrder) {
  struct Case {
    std::string code;
    bool known;
  } cases[] = {{"", false}, {"0", false}, {" 0606024", false}, {"-1", false}, {"00", true}, {"1", true},
               {"0606024", true}};
  // In these cases the texts split at '00' in byte order. '', '0', a leading blank and '-1' sort
  // below it and take the unknown branch, while '00', '1' and '0606024' take the known one.
  for (const Case& c : cases) {
    RunBench bench;
    ASSERT_TRUE(bench.run.ConnectToForm(fixture("form_known_clean.xls")));
    // An open query is set up first, so the test can see whether the chosen branch touches it.
    bench.run.query().set_sql("Select Val from Data_Adr Where ID_Element = 'P_OKUD'");
    bench.run.query().open();
    bench.run.Verification(true, c.code);
    const std::string path = bench.run.form_file_path();  // empty: the run did not set it
    const auto block =
        c.known ? known_block(path, 0, {"Наименование формы: Сведения о деятельности", kOrganisation, kNoErrors})
                : unknown_block(path, 0);
    EXPECT_EQ(read_bytes(bench.report), report_bytes({block})) << '"' << c.code << '"';
    // The known branch closes the query and clears its SQL and filter. The unknown branch leaves
    // the query open as it was set up.
    if (c.known) {
      EXPECT_FALSE(bench.run.query().active());
      EXPECT_EQ(bench.run.query().sql(), "");
      EXPECT_FALSE(bench.run.query().filtered());
      EXPECT_EQ(bench.run.query().filter(), "");
    } else {  // the query is not touched
      EXPECT_TRUE(bench.run.query().active());
      EXPECT_EQ(bench.run.query().sql(), "Select Val from Data_Adr Where ID_Element = 'P_OKUD'");
    }
  }
}

// An element table with no rows gives a known block with no title or organisation line. The path
// is empty because Verification was called without a run setting it.
TEST(VerificationTest, AnElementTableWithoutRowsGivesNeitherTitleNorOrganisation) {
  RunBench bench;
  ASSERT_TRUE(bench.run.ConnectToForm(fixture("form_empty_data_adr.xls")));
  bench.run.Verification(true, "0606024");
  EXPECT_EQ(read_bytes(bench.report), report_bytes({known_block("", 0, {kNoErrors})}));
}

// A false first argument marks a later call. It appends to an existing report, and where the
// report is missing it throws InOutError and creates nothing.
TEST(VerificationTest, ALaterCallAppendsAndNeverCreates) {
  RunBench bench;
  ASSERT_TRUE(bench.run.ConnectToForm(fixture("form_known_clean.xls")));
  EXPECT_THROW(bench.run.Verification(false, ""), platform::InOutError);
  EXPECT_FALSE(std::filesystem::exists(bench.report));
  write_bytes(bench.report, "block 1\r\n");
  bench.run.Verification(false, "");
  EXPECT_EQ(read_bytes(bench.report), "block 1\r\n" + report_bytes({unknown_block("", 0)}));
}

}  // namespace
}  // namespace vers::verify
