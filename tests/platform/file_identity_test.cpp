/*
 * Checks that identity_of_path gives one FileIdentity to every way of reaching a file: through ./
 * and .., a symbolic link, a linked directory or a hard link. It also checks that
 * identity_of_descriptor agrees for an open descriptor, and that another file with the same bytes,
 * a directory, or a path with no file behind it gives a different identity or none.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

using testing::TempDir;
using testing::write_bytes;

TEST(FileIdentityTest, EveryWayToAFileGivesItsIdentityAndNoOther) {
  TempDir dir;
  write_bytes(dir.file("form.xls"), "a workbook");
  write_bytes(dir.file("other.xls"), "a workbook");  // the same bytes, another file
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_symlink(dir.path() / "form.xls", dir.path() / "link.txt");
  // sub/up links back to the test directory, so sub/up/form.xls reaches form.xls.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");
  std::filesystem::create_hard_link(dir.path() / "form.xls", dir.path() / "hard.txt");
  const std::optional<FileIdentity> form = identity_of_path(dir.file("form.xls"));
  ASSERT_TRUE(form);
  struct Case {
    std::string path;
    bool same;
  } cases[] = {
      {dir.file("form.xls"), true},         {dir.file("sub/../form.xls"), true}, {dir.file("./form.xls"), true},
      {dir.file("link.txt"), true},         {dir.file("sub/up/form.xls"), true}, {dir.file("hard.txt"), true},
      {dir.file("other.xls"), false},       {dir.file("sub"), false},
  };
  for (const Case& c : cases) {
    const std::optional<FileIdentity> identity = identity_of_path(c.path);
    ASSERT_TRUE(identity) << c.path;
    EXPECT_EQ(*identity == *form, c.same) << c.path;
  }
  // Opened through the symbolic link, the descriptor must still have the target's identity.
  const int fd = ::open(dir.file("link.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(identity_of_descriptor(fd), form);
  ::close(fd);
}

TEST(FileIdentityTest, NothingWhereNoFileIs) {
  TempDir dir;
  // A link to a missing file gives no identity, so links are followed, not described.
  std::filesystem::create_symlink(dir.path() / "gone.xls", dir.path() / "dangling.xls");
  for (const std::string& path : {dir.file("missing.xls"), dir.file("dangling.xls"), dir.file("no/such/dir.xls")})
    EXPECT_FALSE(identity_of_path(path)) << path;
  EXPECT_FALSE(identity_of_descriptor(-1));
}

}  // namespace
}  // namespace vers::platform
