// How a run writes its report: blocks whole, one writer at a time, after
// what is there when asked, and nothing of a block a failure cut short.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/file_lock.h"
#include "platform/text_file.h"
#include "verify/child_process.h"
#include "verify/form_run.h"
#include "verify/run_support.h"

namespace vers::verify {
namespace {

using testing::fixture;
using testing::read_bytes;
using testing::report_bytes;
using testing::RunBench;
using testing::unknown_block;
using testing::write_bytes;

// Another writer holds the report until the run says it waits; the one it
// tells then lets go, as the other run would on finishing.
TEST(ReportWritingTest, ARunWaitsForAnotherWriterOfTheReportAndSaysSoOnce) {
  RunBench bench;
  write_bytes(bench.report, "the other run's report\r\n");
  std::optional<platform::ExclusiveFileLock> other;
  other.emplace(bench.report, nullptr);
  testing::RecordingObserver observer;
  observer.on_waiting = [&] {
    EXPECT_TRUE(observer.started.empty());  // before any document
    other.reset();
  };
  EXPECT_EQ(bench.run.VerifyDocuments(DocumentItems({{fixture("form_unknown_code.xls"), true}}), &observer),
            RunEnd::Completed);
  EXPECT_EQ(observer.waited_for, std::vector<std::string>{bench.report});
  EXPECT_EQ(read_bytes(bench.report), report_bytes({unknown_block(fixture("form_unknown_code.xls"), 0)}));

  // Nobody else holds it now: no waiting.
  testing::RecordingObserver alone;
  bench.run.VerifyDocuments(DocumentItems({{fixture("form_unknown_code.xls"), true}}), &alone);
  EXPECT_TRUE(alone.waited_for.empty());
}

TEST(ReportWritingTest, TheRunReleasesTheReportHoweverItEnds) {
  RunBench bench;
  const DocumentItems failing({{fixture("form_no_t_check.xls"), true}});
  EXPECT_ANY_THROW(bench.run.VerifyDocuments(failing));
  testing::RecordingObserver observer;
  bench.run.VerifyDocuments(DocumentItems({{fixture("form_unknown_code.xls"), true}}), &observer);
  EXPECT_TRUE(observer.waited_for.empty());
}

struct StartCase {
  const char* name;
  ReportStart start;
  std::optional<std::string> before;  // nothing: no report yet
  std::string kept;                   // what stays before the run's blocks
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ReportStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ReportStartTest, TheRunsBlocksFollowWhatIsKept) {
  const StartCase& c = GetParam();
  RunBench bench;
  if (c.before) write_bytes(bench.report, *c.before);
  const DocumentItems list({{fixture("form_unknown_code.xls"), true}, {fixture("form_code_number.xls"), true}});
  EXPECT_EQ(bench.run.VerifyDocuments(list, nullptr, c.start), RunEnd::Completed);
  EXPECT_EQ(read_bytes(bench.report), c.kept + report_bytes({unknown_block(fixture("form_unknown_code.xls"), 0),
                                                             unknown_block(fixture("form_code_number.xls"), 2)}));
}

const std::string kEarlierBlocks = "Файл: /d/earlier.xls\r\n\r\n\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Starts, ReportStartTest,
    ::testing::Values(StartCase{"AfreshEmptiesTheReport", ReportStart::Afresh, kEarlierBlocks, ""},
                      StartCase{"AfreshCreatesTheReport", ReportStart::Afresh, std::nullopt, ""},
                      StartCase{"AppendKeepsTheEarlierBlocks", ReportStart::Append, kEarlierBlocks, kEarlierBlocks},
                      StartCase{"AppendCreatesAMissingReport", ReportStart::Append, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// A control character in a document's path becomes '?' on its file line,
// so that a file name cannot add a line to the report.
TEST(ReportWritingTest, AControlCharacterInAPathIsAQuestionMarkInTheReport) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"a\nФайл: b.xls", "a?Файл: b.xls"},
      {"\r\n\r\n\r\nx.xls", "??????x.xls"},
      {"esc\x1b[2J\x07.xls", "esc?[2J?.xls"},
      {"tab\tdel\x7f.xls", "tab?del?.xls"},
  };
  for (const Case& c : cases) {
    RunBench bench;
    const std::string path = bench.dir.file(c.name);
    std::filesystem::copy_file(fixture("form_unknown_code.xls"), path);
    testing::RecordingObserver observer;
    bench.run.VerifyDocuments(DocumentItems({{path, true}}), &observer);
    EXPECT_EQ(read_bytes(bench.report), report_bytes({unknown_block(bench.dir.file(c.shown), 0)})) << c.shown;
    ASSERT_EQ(observer.reported.size(), 1u);
    EXPECT_EQ(observer.reported[0].path, path);  // only the report's line changes it
  }
}

// A disk that fills up halfway through a block: the blocks before it stay
// whole and nothing of it is left. The disk is a small tmpfs mounted over
// the test's directory in a mount namespace of a child's own.
TEST(ReportWritingTest, AFullDiskLeavesTheEarlierBlocksWholeAndNoPartOfTheLast) {
  const std::string kCannotSetUp = "cannot set up: ";
  RunBench bench;
  const std::string document = bench.dir.file("no such form.xls");
  const std::string said = testing::result_in_child([&]() -> std::string {
    if (std::optional<std::string> why = testing::own_mount_namespace()) return kCannotSetUp + *why;
    if (::mount("tmpfs", bench.dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
      return kCannotSetUp + "mounting a tmpfs: " + std::strerror(errno);
    testing::RecordingObserver observer;
    try {
      bench.run.VerifyDocuments(DocumentItems(std::vector<DocumentItem>(1000, {document, true})), &observer);
      return "the run did not fail";
    } catch (const platform::InOutError& e) {
      std::vector<std::vector<std::string>> blocks;
      for (size_t i = 0; i < observer.reported.size(); ++i) blocks.push_back(unknown_block(document, int(2 * i)));
      const bool whole = read_bytes(bench.report) == report_bytes(blocks);
      return e.cause() + " | " + e.path() + " | " + (blocks.empty() ? "no block" : "blocks") + " | " +
             (whole ? "whole" : "cut: " + read_bytes(bench.report).substr(report_bytes(blocks).size()));
    }
  });
  if (said.starts_with(kCannotSetUp)) GTEST_SKIP() << "this machine cannot mount a small disk: " << said;
  EXPECT_EQ(said, "I/O error 28 | " + bench.report + " | blocks | whole");
}

}  // namespace
}  // namespace vers::verify
