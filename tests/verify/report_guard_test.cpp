// A run never writes its report over a document of its list, however the
// report's path reaches the document's file, nor over any other workbook.
#include "verify/report_guard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "verify/form_run.h"
#include "verify/run_support.h"

namespace vers::verify {
namespace {

using testing::fixture;
using testing::read_bytes;
using testing::write_bytes;

// The three ends a case can expect: either the report is written, or the run is refused with one
// of two messages, and only the document message also names the clashing document.
enum class Outcome { Written, RefusedAsDocument, RefusedAsWorkbook };

struct GuardCase {
  const char* name;
  std::string report;  // in the test's directory; the document is form.xls there
  Outcome outcome;
};

// Prints a case by its name alone, so a failure shows which case it was rather than the struct's
// bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class ReportGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ReportGuardTest, RefusesAReportOverAWorkbookBeforeWritingAnything) {
  const GuardCase& c = GetParam();
  testing::TempDir dir;
  const std::string document = dir.file("form.xls");
  std::filesystem::copy_file(fixture("form_known_clean.xls"), document);
  std::filesystem::copy_file(fixture("form_known_clean.xls"), dir.file("copy.xls"));
  std::filesystem::copy_file(fixture("form_known_clean.ods"), dir.file("other.ods"));
  // This is an earlier report, a text file that is no workbook, so a run may write over it.
  write_bytes(dir.file("old report.txt"), "Файл: /d/form.xls\r\n");
  std::filesystem::create_symlink(document, dir.file("link.txt"));
  std::filesystem::create_hard_link(document, dir.file("hard.txt"));
  std::filesystem::create_directory(dir.path() / "sub");
  // sub/up leads back to the test directory, so "sub/../sub/up/./form.xls" reaches the document by
  // another spelling of its path.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");
  const std::string report = dir.file(c.report);
  // These bytes are read before the run, so the refused cases can check that the file was left
  // exactly as it was.
  const std::string before = read_bytes(report);

  testing::RecordingBoxes boxes;
  testing::RecordingShell shell;
  testing::TickingClock clock;
  FormRun run(boxes, shell, clock, testing::russian_time(), report);
  testing::RecordingObserver observer;
  // The document stands unticked after a ticked one, and ticked last: every
  // document of the list is guarded, ticked or not.
  const DocumentItems list({{fixture("form_unknown_code.xls"), true}, {document, false}, {document, true}});
  // Only the two ticked items yield a block, so two outcomes are reported. The unticked copy of
  // the document is skipped but still guarded.
  if (c.outcome == Outcome::Written) {
    EXPECT_EQ(run.VerifyDocuments(list, &observer), RunEnd::Completed);
    EXPECT_EQ(observer.reported.size(), 2u);
    // In windows-1251 each Cyrillic letter is one byte, so the six bytes are "Файл: ", the first
    // block's file line.
    EXPECT_EQ(read_bytes(report).substr(0, 6), engine::encode_windows1251("Файл: "));
    return;
  }
  const bool as_document = c.outcome == Outcome::RefusedAsDocument;
  try {
    run.VerifyDocuments(list, &observer);
    FAIL() << "the run was not refused";
  } catch (const ReportRefused& e) {
    // The expected lines are the message and the report path, followed by the document path only
    // for a document clash.
    std::vector<std::string> lines = {std::string(as_document ? kReportIsADocument : kReportIsAWorkbook),
                                      "Отчёт: " + report};
    if (as_document) lines.push_back("Документ: " + document);
    EXPECT_EQ(e.lines(), lines);
    // what() joins the lines with "\n\r", while the report itself uses "\r\n".
    EXPECT_EQ(std::string(e.what()), lines[0] + "\n\r" + lines[1] + (as_document ? "\n\r" + lines[2] : ""));
  }
  // The refusal comes before any work: no document is started, no lock is waited for, the clock is
  // never read, and no box or shell is used.
  EXPECT_EQ(read_bytes(report), before);
  EXPECT_TRUE(observer.started.empty());
  EXPECT_TRUE(observer.waited_for.empty());
  EXPECT_EQ(clock.readings(), 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(shell.launched.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportGuardTest,
    ::testing::Values(GuardCase{"TheDocumentsOwnPath", "form.xls", Outcome::RefusedAsDocument},
                      GuardCase{"AnotherSpellingOfItsPath", "sub/../sub/up/./form.xls", Outcome::RefusedAsDocument},
                      GuardCase{"ASymbolicLinkToIt", "link.txt", Outcome::RefusedAsDocument},
                      GuardCase{"AHardLinkToIt", "hard.txt", Outcome::RefusedAsDocument},
                      GuardCase{"AnotherCompoundFileWorkbook", "copy.xls", Outcome::RefusedAsWorkbook},
                      GuardCase{"AnotherZipWorkbook", "other.ods", Outcome::RefusedAsWorkbook},
                      GuardCase{"AnEarlierReport", "old report.txt", Outcome::Written},
                      GuardCase{"ANewFile", "Errors.txt", Outcome::Written}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// The report path holds a workbook that is also the list's only item, yet with nothing ticked the
// run ends as NothingToVerify and shows one box instead of refusing.
TEST(ReportGuardTest, ARunWithNothingTickedLooksAtNothing) {
  testing::RunBench bench;
  std::filesystem::copy_file(fixture("form_known_clean.xls"), bench.report);
  EXPECT_EQ(bench.run.VerifyDocuments(DocumentItems({{bench.report, false}})), RunEnd::NothingToVerify);
  ASSERT_EQ(bench.boxes.shown.size(), 1u);
  EXPECT_EQ(bench.boxes.shown[0].text, kNothingToVerify);
}

}  // namespace
}  // namespace vers::verify
