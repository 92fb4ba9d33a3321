/*
 * Tests the lookup of the user's data and cache folders and the making of private folders.
 * user_data_folder and user_cache_folder follow the XDG base directory rules: an absolute
 * XDG_DATA_HOME or XDG_CACHE_HOME wins, and otherwise HOME with .local/share or .cache is used.
 * ScopedVariable sets HOME and the XDG variables for each test and restores them afterwards.
 * make_private_folder creates every missing level with mode 0700 and returns false where it
 * cannot.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/scoped_variable.h"
#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

using testing::ScopedVariable;

struct FolderCase {
  const char* name;
  std::optional<std::string> variable;  // the XDG variable's value, or unset
  std::string data;                     // the folders expected, HOME being /home/u
  std::string cache;
};

class UserFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserFoldersTest, FollowTheBaseDirectories) {
  const FolderCase& c = GetParam();
  // HOME is fixed so the fallback paths can be predicted. The data variable's scope ends before
  // the cache variable is set, so each lookup sees only its own variable.
  ScopedVariable home("HOME", "/home/u");
  {
    ScopedVariable data("XDG_DATA_HOME", c.variable);
    EXPECT_EQ(user_data_folder(), c.data);
  }
  ScopedVariable cache("XDG_CACHE_HOME", c.variable);
  EXPECT_EQ(user_cache_folder(), c.cache);
}

// An empty value is treated like an unset one. An absolute value with spaces and Cyrillic letters
// is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserFoldersTest,
    ::testing::Values(FolderCase{"Unset", std::nullopt, "/home/u/.local/share", "/home/u/.cache"},
                      FolderCase{"Empty", "", "/home/u/.local/share", "/home/u/.cache"},
                      FolderCase{"Set", "/srv/мои данные", "/srv/мои данные", "/srv/мои данные"},
                      // Relative paths are not allowed there and are ignored.
                      FolderCase{"Relative", "data", "/home/u/.local/share", "/home/u/.cache"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// With HOME unset, the home folder is not known in advance, so only the shape of the result is
// checked: an absolute path ending in share.
TEST(UserFoldersHomeTest, WithoutHomeTheUsersEntryGivesTheHomeFolder) {
  ScopedVariable home("HOME", std::nullopt);
  ScopedVariable data("XDG_DATA_HOME", std::nullopt);
  const std::string folder = user_data_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(std::filesystem::path(folder).filename(), "share");
}

TEST(MakePrivateFolderTest, MakesTheMissingFoldersForTheUserAlone) {
  testing::TempDir dir;
  const std::filesystem::path folder = dir.path() / "a" / "б" / "vers";
  ASSERT_TRUE(make_private_folder(folder.string()));
  // Every level created on the way gets mode 0700, not only the last one.
  for (const auto& made : {dir.path() / "a", dir.path() / "a" / "б", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  // There already: nothing to do.
  EXPECT_TRUE(make_private_folder(folder.string()));
  // A trailing slash names the same existing folder and succeeds as well.
  EXPECT_TRUE(make_private_folder(folder.string() + "/"));
}

TEST(MakePrivateFolderTest, FailsWhereAFileStands) {
  testing::TempDir dir;
  testing::write_bytes(dir.file("file"), "x");
  // A file standing at the path, a path below a file, and an empty path all return false.
  EXPECT_FALSE(make_private_folder(dir.file("file")));
  EXPECT_FALSE(make_private_folder(dir.file("file") + "/below"));
  EXPECT_FALSE(make_private_folder(""));
}

}  // namespace
}  // namespace vers::platform
