/*
 * Tests how ReportViewer hands a report to the desktop. It writes a UTF-8 copy of the report, led
 * by a byte order mark, into a private folder under the user's cache folder and launches that
 * copy. When no copy can be made, it launches the report itself. A RecordingShell stands in for
 * the desktop and records each launch with its ShowMode, while two TempDirs hold the report and
 * the cache. The pure helpers behind the viewer, utf8_rendition and report_rendition_folder, are
 * also checked on their own.
 */
#include "platform/report_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "doclist/recording_platform.h"
#include "platform/scoped_variable.h"
#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

using Launches = std::vector<std::pair<std::string, ShowMode>>;

// The first lines of a report as the report writer writes them.
const std::string kReport =
    "\xD4\xE0\xE9\xEB: /home/u/\xF4\xEE\xF0\xEC\xFB/0606024.xls\r\n"                  // Файл: /home/u/формы/0606024.xls
    "***      \xCE\xF8\xE8\xE1\xEA\xE0 \xB9" "1: \xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 "  // ***      Ошибка №1: Неизвестный
    "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2!!!      ***\r\n"                                 // документ!!!      ***
    "\xCE\xCE\xCE \xAB\xD0\xEE\xEC\xE0\xF8\xEA\xE0\xBB, \xB8\xEB\xEA\xE0\r\n";     // ООО «Ромашка», ёлка
// The expected rendition is the same three lines of kReport in UTF-8, with the CRLF endings
// unchanged, led by EF BB BF, the UTF-8 byte order mark.
const std::string kRendition =
    "\xEF\xBB\xBF"
    "Файл: /home/u/формы/0606024.xls\r\n"
    "***      Ошибка №1: Неизвестный документ!!!      ***\r\n"
    "ООО «Ромашка», ёлка\r\n";

TEST(Utf8RenditionTest, IsTheSameTextInUtf8WithAByteOrderMark) {
  EXPECT_EQ(utf8_rendition(kReport), kRendition);
  // Empty input still yields the three-byte mark, so an empty report becomes a three-byte file
  // rather than an empty one.
  EXPECT_EQ(utf8_rendition(""), "\xEF\xBB\xBF");
  // Line ends and bare control characters are kept as they are.
  EXPECT_EQ(utf8_rendition("a\r\n\r\nb\n\tc"), "\xEF\xBB\xBF" "a\r\n\r\nb\n\tc");
}

// Each test gets fresh temporary directories. folder() names a subfolder of the cache directory
// that the viewer must make itself, unless a test makes it first.
class ReportViewerTest : public ::testing::Test {
 protected:
  std::string report() const { return programs_.file("Errors.txt"); }
  std::filesystem::path folder() const { return cache_.path() / "vers"; }

  testing::TempDir programs_;
  testing::TempDir cache_;
  testing::RecordingShell desktop_;
};

TEST_F(ReportViewerTest, HandsTheDesktopAUtf8RenditionAndLeavesTheReportAsItIs) {
  testing::write_bytes(report(), kReport);
  ReportViewer viewer(desktop_, folder().string());

  viewer.open(report(), ShowMode::Normal);

  // The rendition keeps the report's file name and sits directly in the rendition folder.
  const std::string rendition = (folder() / "Errors.txt").string();
  EXPECT_EQ(viewer.rendition_of(report()), rendition);
  EXPECT_EQ(desktop_.launched, (Launches{{rendition, ShowMode::Normal}}));
  EXPECT_EQ(testing::read_bytes(rendition), kRendition);
  EXPECT_EQ(testing::read_bytes(report()), kReport);
  // The folder is made for the user alone; nothing else is left in it.
  struct stat st {};
  // Mode 0700 shows the folder is private to the user, and the entry count of 1 shows the viewer
  // leaves no temporary file beside the rendition.
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);
}

// One viewer opens the same report twice. The shorter second report must truncate the old
// rendition, not leave its tail. Each opening launches again with its own ShowMode.
TEST_F(ReportViewerTest, EveryOpeningWritesTheRenditionAfresh) {
  ReportViewer viewer(desktop_, folder().string());
  testing::write_bytes(report(), kReport);
  viewer.open(report(), ShowMode::Normal);
  // The next run's report is shorter: nothing of the last rendition stays.
  testing::write_bytes(report(), "\xC4\xE0\xF2\xE0\r\n");  // Дата
  viewer.open(report(), ShowMode::Restore);

  const std::string rendition = viewer.rendition_of(report());
  EXPECT_EQ(testing::read_bytes(rendition), "\xEF\xBB\xBF" "Дата\r\n");
  EXPECT_EQ(desktop_.launched, (Launches{{rendition, ShowMode::Normal}, {rendition, ShowMode::Restore}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);
}

TEST_F(ReportViewerTest, ARenditionIsNamedAfterItsReport) {
  const std::string other = programs_.file("отчёт за май.txt");
  testing::write_bytes(other, kReport);
  ReportViewer viewer(desktop_, folder().string());
  viewer.open(other, ShowMode::Normal);
  ASSERT_EQ(desktop_.launched.size(), 1u);
  // A name with spaces and Cyrillic letters is carried into the rendition's path byte for byte.
  EXPECT_EQ(desktop_.launched[0].first, (folder() / "отчёт за май.txt").string());
  EXPECT_EQ(testing::read_bytes(desktop_.launched[0].first), kRendition);
}

// There are three ways no rendition can be made: an empty folder string, a folder below a plain
// file, and a missing report. In each case a fresh shell records exactly one launch, of the
// original path with the requested mode.
TEST_F(ReportViewerTest, WhenNoRenditionCanBeMadeTheReportItselfIsHandedOver) {
  testing::write_bytes(report(), kReport);
  testing::write_bytes(cache_.file("a file"), "x");
  struct Case {
    const char* why;
    std::string folder;
    std::string report;
  };
  for (const Case& c : {Case{"no cache folder known", "", report()},
                        Case{"the folder cannot be made", cache_.file("a file") + "/vers", report()},
                        Case{"the report cannot be read", folder().string(), programs_.file("missing.txt")}}) {
    testing::RecordingShell desktop;
    ReportViewer viewer(desktop, c.folder);
    viewer.open(c.report, ShowMode::Normal);
    EXPECT_EQ(desktop.launched, (Launches{{c.report, ShowMode::Normal}})) << c.why;
  }
  // The fallback never alters the report.
  EXPECT_EQ(testing::read_bytes(report()), kReport);
}

// Here the report's own path is where its rendition would go, so writing the rendition would
// destroy the report. The viewer launches the report untouched instead.
TEST_F(ReportViewerTest, AReportInTheRenditionsFolderIsNeverOverwritten) {
  std::filesystem::create_directories(folder());
  const std::string inside = (folder() / "Errors.txt").string();
  testing::write_bytes(inside, kReport);
  ReportViewer viewer(desktop_, folder().string());
  viewer.open(inside, ShowMode::Normal);
  EXPECT_EQ(desktop_.launched, (Launches{{inside, ShowMode::Normal}}));
  EXPECT_EQ(testing::read_bytes(inside), kReport);
}

// A set XDG_CACHE_HOME is the base. With it unset, the base is HOME/.cache. The inner scope
// restores the variable before the second case runs.
TEST(ReportRenditionFolderTest, IsVersInTheUsersCacheFolder) {
  {
    testing::ScopedVariable cache("XDG_CACHE_HOME", "/srv/кэш");
    EXPECT_EQ(report_rendition_folder(), "/srv/кэш/vers");
  }
  testing::ScopedVariable cache("XDG_CACHE_HOME", std::nullopt);
  testing::ScopedVariable home("HOME", "/home/u");
  EXPECT_EQ(report_rendition_folder(), "/home/u/.cache/vers");
}

}  // namespace
}  // namespace vers::platform
