// vers-check installed as the package installs it (PREFIX/bin beside
// PREFIX/share/vers): the report is each user's own, in their data folder,
// and --open hands the desktop a UTF-8 rendition from their cache folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "verify/run_support.h"

namespace vers::cli {
namespace {

using testing::fixture;
using testing::read_bytes;

class SystemInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path built = std::filesystem::path(VERS_PROGRAM_DIR) / "vers-check";
    ASSERT_TRUE(std::filesystem::exists(built)) << "build the target vers-check first";
    std::filesystem::create_directories(root_.path() / "usr" / "bin");
    std::filesystem::create_directories(root_.path() / "usr" / "share" / "vers");
    std::filesystem::copy_file(built, program());
    // xdg-open stands in for the desktop: it keeps the path it was given.
    std::filesystem::create_directories(root_.path() / "desktop");
    const std::string opener = root_.file("desktop/xdg-open");
    const std::string opened = root_.file("opened");
    testing::write_bytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened + ".part\"\nmv \"" + opened +
                                     ".part\" \"" + opened + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }

  std::string program() const { return root_.file("usr/bin/vers-check"); }

  // Runs the installed program for a user whose folders are under the
  // test's root; the exit status, and standard output in `out`.
  int run(const std::string& args, std::string& out) {
    const std::string command = "HOME=" + root_.file("home") + " XDG_DATA_HOME= XDG_CACHE_HOME= PATH=" +
                                root_.file("desktop") + ":/usr/bin:/bin " + program() + " " + args + " >" +
                                root_.file("out") + " 2>/dev/null";
    const int raw = std::system(command.c_str());
    out = read_bytes(root_.file("out"));
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  testing::TempDir root_;
};

TEST_F(SystemInstallTest, TheReportIsTheUsersOwnAndItsPlaceIsNamed) {
  const std::string report = root_.file("home/.local/share/vers/Errors.txt");
  std::string out;
  ASSERT_EQ(run(fixture("form_known_clean.xls"), out), 0);
  // The folder was made; the ИТОГ line names the report.
  EXPECT_TRUE(std::filesystem::exists(report));
  EXPECT_NE(out.find("\tотчёт: " + report + "\n"), std::string::npos) << out;
  EXPECT_EQ(read_bytes(report).substr(0, 7), "\xD4\xE0\xE9\xEB: /");  // "Файл: " in windows-1251
  EXPECT_FALSE(std::filesystem::exists(root_.file("usr/bin/Errors.txt")));

  ASSERT_EQ(run("--help", out), 0);
  EXPECT_NE(out.find("$XDG_DATA_HOME/vers"), std::string::npos) << out;
  EXPECT_NE(out.find("Отчёт этой установки: " + report + "\n"), std::string::npos) << out;
}

TEST_F(SystemInstallTest, OpenHandsTheDesktopAUtf8Rendition) {
  std::string out;
  ASSERT_EQ(run("--open " + fixture("form_known_clean.xls"), out), 0);
  const std::string rendition = root_.file("home/.cache/vers/Errors.txt");
  // The desktop's program starts detached: wait for it a while.
  for (int i = 0; i < 200 && !std::filesystem::exists(root_.file("opened")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_bytes(root_.file("opened")), rendition);
  const std::string text = read_bytes(rendition);
  EXPECT_EQ(text.substr(0, 3 + 10), "\xEF\xBB\xBF" "Файл: ");
  EXPECT_NE(text.find("Ошибки в документе не найдены.\r\n"), std::string::npos) << text;
  // The report itself stays in windows-1251.
  const std::string report = read_bytes(root_.file("home/.local/share/vers/Errors.txt"));
  EXPECT_NE(report.find("\xCE\xF8\xE8\xE1\xEA\xE8 \xE2 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5"), std::string::npos);
}

}  // namespace
}  // namespace vers::cli
