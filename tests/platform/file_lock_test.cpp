/*
 * Tests ExclusiveFileLock. Constructing one locks the file at the path, creating it empty if it is
 * missing and leaving existing bytes alone, and destroying the lock releases it. A second lock on
 * the same file calls its callback once and then waits until the first is released. Paths that
 * cannot be opened throw InOutError with a cause text and the path, and create nothing.
 * lock_is_free probes from a separate open with a non-blocking flock.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/text_file.h"
#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Whether another open of the file could take the lock now.
bool lock_is_free(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  // A file that cannot be opened counts as not free.
  if (fd < 0) return false;
  // LOCK_NB makes the probe fail at once instead of waiting, and closing the descriptor releases
  // the probe's lock if it got one.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(ExclusiveFileLockTest, LocksTheFileAsItIsAndCreatesAMissingOneEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nothing: no file
    std::string after;
  } cases[] = {{"an existing report", "old report\r\n", "old report\r\n"}, {"no report yet", std::nullopt, ""}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("Errors.txt");
    if (c.before) write_bytes(path, *c.before);
    int waits = 0;
    {
      ExclusiveFileLock lock(path, [&] { ++waits; });
      // The lock reports the identity of the file at the path, which exists afterwards even where
      // it was missing before.
      EXPECT_EQ(lock.file(), identity_of_path(path)) << c.name;
      EXPECT_FALSE(lock_is_free(path)) << c.name;
      EXPECT_EQ(read_bytes(path), c.after) << c.name;
    }
    EXPECT_TRUE(lock_is_free(path)) << c.name;
    EXPECT_EQ(waits, 0) << c.name;
  }
}

// Locks of separate opens exclude each other within one process as between
// processes: the second waits, told first, until the first is released
// (here by the one it tells).
TEST(ExclusiveFileLockTest, ASecondLockWaitsForTheFirstAndSaysSoOnce) {
  TempDir dir;
  const std::string path = dir.file("Errors.txt");
  std::optional<ExclusiveFileLock> first;
  first.emplace(path, nullptr);
  int waits = 0;
  {
    ExclusiveFileLock second(path, [&] {
      ++waits;
      EXPECT_FALSE(lock_is_free(path));
      // Only this release lets the second constructor return; without it the wait would not end.
      first.reset();
    });
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(lock_is_free(path));
}

TEST(ExclusiveFileLockTest, AFileThatCannotBeOpenedFailsWithItsPathAndStaysAsItWas) {
  struct Case {
    const char* name;
    std::string file;  // in the test's directory, or absolute
    bool make_directory;
    const char* cause;
  } cases[] = {
      {"missing directory", "gone/Errors.txt", false, "Invalid filename"},
      {"a directory in its place", "Errors.txt", true, "I/O error 21"},
      {"a directory nobody may write", "/sys/Errors.txt", false, "File access denied"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = c.file.front() == '/' ? c.file : dir.file(c.file);
    if (c.make_directory) std::filesystem::create_directory(path);
    try {
      ExclusiveFileLock lock(path, nullptr);
      ADD_FAILURE() << c.name << ": locked";
    } catch (const InOutError& e) {
      EXPECT_EQ(e.cause(), c.cause) << c.name;
      EXPECT_EQ(e.path(), path) << c.name;
    }
    // No case may create anything: a directory exists only where the case made one.
    EXPECT_EQ(std::filesystem::is_directory(path), c.make_directory) << c.name;
    EXPECT_EQ(std::filesystem::exists(path), c.make_directory) << c.name;
  }
}

}  // namespace
}  // namespace vers::platform
