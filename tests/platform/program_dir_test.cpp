/*
 * Tests where the program puts its report, Errors.txt, and its manual. In a folder install both
 * sit beside the programs. When the program directory is a bin folder beside share/vers, the
 * manual comes from share/vers and the report goes to the user's data folder under vers, or beside
 * the programs if no data folder is given. make_report_folder creates that report folder with
 * owner-only permissions.
 */
#include "platform/program_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

// The test programs are built into the program directory of the build.
TEST(ProgramDirectoryTest, IsTheDirectoryOfTheRunningProgram) {
  const std::string dir = program_directory();
  // Compared in canonical form, since either path may be reached through links or relative steps.
  EXPECT_EQ(std::filesystem::canonical(dir), std::filesystem::canonical(VERS_PROGRAM_DIR));
  // No trailing slash, so program_file joins names with exactly one separator.
  EXPECT_NE(dir.back(), '/');
  EXPECT_EQ(program_file("Errors.txt"), dir + "/Errors.txt");
}

TEST(ProgramPlacesTest, AFolderInstallKeepsEverythingBesideThePrograms) {
  struct Case {
    std::string dir, report, manual;
  };
  for (const Case& c : {Case{"/opt/Stat", "/opt/Stat/Errors.txt", "/opt/Stat/Руководство пользователя.doc"},
                        Case{"/home/u/Мои программы/ВЕРС", "/home/u/Мои программы/ВЕРС/Errors.txt",
                             "/home/u/Мои программы/ВЕРС/Руководство пользователя.doc"},
                        // The root keeps its one separator.
                        Case{"/", "/Errors.txt", "/Руководство пользователя.doc"},
                        // A bin folder with nothing of ours in share/ is a folder install too.
                        Case{"/nowhere/bin", "/nowhere/bin/Errors.txt",
                             "/nowhere/bin/Руководство пользователя.doc"}}) {
    // The user data folder is given, yet these cases still keep the report beside the programs.
    const ProgramPlaces places = program_places(c.dir, "/home/u/.local/share");
    EXPECT_EQ(places.report, c.report) << c.dir;
    EXPECT_EQ(places.manual, c.manual) << c.dir;
  }
  // The build tree's program folder is one as well.
  EXPECT_EQ(program_places().report, program_file("Errors.txt"));
}

// PREFIX/bin beside PREFIX/share/vers, as the package installs the programs.
class SystemInstallTest : public ::testing::Test {
 protected:
  // These tests treat a bin folder beside share/vers as a system install.
  void SetUp() override {
    std::filesystem::create_directories(prefix_.path() / "bin");
    std::filesystem::create_directories(prefix_.path() / "share" / "vers");
  }
  std::string bin() const { return (prefix_.path() / "bin").string(); }
  std::string shared() const { return (prefix_.path() / "share" / "vers").string(); }

  testing::TempDir prefix_;
};

TEST_F(SystemInstallTest, KeepsEachUsersReportInTheirOwnDataFolder) {
  const ProgramPlaces places = program_places(bin(), "/home/u/.local/share");
  EXPECT_EQ(places.report, "/home/u/.local/share/vers/Errors.txt");
  EXPECT_EQ(places.manual, shared() + "/Руководство пользователя.doc");
}

TEST_F(SystemInstallTest, WithoutAUserFolderTheReportStaysBesideThePrograms) {
  const ProgramPlaces places = program_places(bin(), "");
  EXPECT_EQ(places.report, bin() + "/Errors.txt");
  EXPECT_EQ(places.manual, shared() + "/Руководство пользователя.doc");
}

TEST_F(SystemInstallTest, TheReportFolderIsMadeWhenMissingForTheUserAlone) {
  testing::TempDir home;
  const std::string data = (home.path() / ".local" / "share").string();
  const ProgramPlaces places = program_places(bin(), data);
  // The data folder does not exist yet under the fresh home, so the missing parent folders must be
  // created too.
  make_report_folder(places);
  const std::filesystem::path folder = std::filesystem::path(data) / "vers";
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, and 0700 means that only the owner may read, write
  // or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // There already: left as it is.
  make_report_folder(places);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace vers::platform
