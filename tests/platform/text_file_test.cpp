#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>

#include "engine/codepage.h"
#include "verify/child_process.h"
#include "verify/temp_dir.h"

namespace vers::platform {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

struct ErrorTextCase {
  int posix_error;
  bool directory_exists;
  const char* text;
};

class InOutErrorTextTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(InOutErrorTextTest, NamesTheCause) {
  EXPECT_EQ(in_out_error_text(GetParam().posix_error, GetParam().directory_exists), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Causes, InOutErrorTextTest,
                         ::testing::Values(ErrorTextCase{ENOENT, true, "File not found"},
                                           ErrorTextCase{ENOENT, false, "Invalid filename"},
                                           ErrorTextCase{ENOTDIR, true, "Invalid filename"},
                                           ErrorTextCase{EMFILE, true, "Too many open files"},
                                           ErrorTextCase{ENFILE, true, "Too many open files"},
                                           ErrorTextCase{EACCES, true, "File access denied"},
                                           ErrorTextCase{EPERM, true, "File access denied"},
                                           ErrorTextCase{EROFS, true, "File access denied"},
                                           ErrorTextCase{ENOSPC, true, "I/O error 28"},
                                           ErrorTextCase{EISDIR, true, "I/O error 21"},
                                           ErrorTextCase{EIO, true, "I/O error 5"}));

TEST(TextFileTest, WritesWindows1251LinesWithCrLfAndNoByteOrderMark) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  TextFile::create_empty(path);
  TextFile file;
  file.open_append(path);
  file.write("Файл: ");
  file.write("a€b");  // the euro sign is in windows-1251, the arrow is not
  file.write("→");
  file.end_line();
  file.end_line();
  file.close();
  EXPECT_EQ(read_bytes(path), "\xD4\xE0\xE9\xEB: a\x88" "b?\r\n\r\n");
}

TEST(TextFileTest, CreateEmptyTruncatesAndAppendingKeepsWhatIsThere) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  write_bytes(path, "old report\r\n");
  TextFile::create_empty(path);
  EXPECT_EQ(read_bytes(path), "");
  for (const char* line : {"one", "two"}) {
    TextFile file;
    file.open_append(path);
    file.write(line);
    file.end_line();
    file.close();
  }
  EXPECT_EQ(read_bytes(path), "one\r\ntwo\r\n");
}

// Each case sets up a situation in a fresh directory and runs the operation
// that must fail there.
struct FailureCase {
  const char* name;
  std::function<void(const TempDir&)> operation;
  int posix_error;
  const char* text;
  std::string file;  // the path the failure names: in the test's directory, or absolute
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TextFileFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextFileFailureTest, RaisesTheIoErrorOfTheCause) {
  TempDir dir;
  try {
    GetParam().operation(dir);
    FAIL() << "no failure";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.posix_error(), GetParam().posix_error);
    EXPECT_EQ(e.cause(), GetParam().text);
    const std::string& file = GetParam().file;
    const std::string path = file.empty() || file.front() == '/' ? file : dir.file(file);
    EXPECT_EQ(e.path(), path);
    // The text shown: the cause, and the path on a line of its own.
    EXPECT_EQ(e.what(), path.empty() ? e.cause() : e.cause() + "\n\r" + path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TextFileFailureTest,
    ::testing::Values(
        FailureCase{"AppendToMissingFile",
                    [](const TempDir& d) {
                      TextFile f;
                      f.open_append(d.file("Errors.txt"));
                    },
                    ENOENT, "File not found", "Errors.txt"},
        FailureCase{"AppendInMissingDirectory",
                    [](const TempDir& d) {
                      TextFile f;
                      f.open_append(d.file("gone/Errors.txt"));
                    },
                    ENOENT, "Invalid filename", "gone/Errors.txt"},
        FailureCase{"CreateInMissingDirectory", [](const TempDir& d) { TextFile::create_empty(d.file("gone/Errors.txt")); },
                    ENOENT, "Invalid filename", "gone/Errors.txt"},
        FailureCase{"CreateBelowAFile",
                    [](const TempDir& d) {
                      write_bytes(d.file("plain"), "x");
                      TextFile::create_empty(d.file("plain/Errors.txt"));
                    },
                    ENOTDIR, "Invalid filename", "plain/Errors.txt"},
        FailureCase{"CreateOverADirectory",
                    [](const TempDir& d) {
                      std::filesystem::create_directory(d.file("Errors.txt"));
                      TextFile::create_empty(d.file("Errors.txt"));
                    },
                    EISDIR, "I/O error 21", "Errors.txt"},
        // sysfs lets nobody, root included, create a file.
        FailureCase{"CreateWhereNobodyMay", [](const TempDir&) { TextFile::create_empty("/sys/Errors.txt"); }, EACCES,
                    "File access denied", "/sys/Errors.txt"},
        FailureCase{"WriteToFullDisk",
                    [](const TempDir&) {
                      TextFile f;
                      f.open_append("/dev/full");
                      f.write("Файл: x");
                    },
                    ENOSPC, "I/O error 28", "/dev/full"},
        FailureCase{"EndLineOnFullDisk",
                    [](const TempDir&) {
                      TextFile f;
                      f.open_append("/dev/full");
                      f.end_line();
                    },
                    ENOSPC, "I/O error 28", "/dev/full"},
        FailureCase{"WriteWhenNotOpen",
                    [](const TempDir&) {
                      TextFile f;
                      f.write("x");
                    },
                    EBADF, "I/O error 9", ""},
        FailureCase{"AppendToAFileThatReplacedTheExpectedOne",
                    [](const TempDir& d) {
                      write_bytes(d.file("Errors.txt"), "the report locked\r\n");
                      const FileIdentity locked = *identity_of_path(d.file("Errors.txt"));
                      // Moved away, not removed: a removed file's inode number may come back at once.
                      std::filesystem::rename(d.file("Errors.txt"), d.file("moved.txt"));
                      write_bytes(d.file("Errors.txt"), "another program's file\r\n");
                      TextFile f;
                      f.open_append(d.file("Errors.txt"), locked);
                    },
                    ENOENT, "File not found", "Errors.txt"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A limit on the size of files cuts a write short where the limit falls,
// as a disk that fills up does; what the write left is then taken off
// again. Run in a child, which alone takes the limit.
TEST(TextFileTest, AWriteReachesTheFileWholeOrNotAtAll) {
  const std::string before = "block 1\r\n";
  const std::string block = "Файл: /d/form.xls\r\nПроверка завершена: 9:05:09.\r\n\r\n\r\n\r\n";
  const size_t block_bytes = engine::encode_windows1251(block).size();
  struct Case {
    const char* name;
    size_t limit;  // bytes the file may hold
    std::string outcome;
    std::string content;
  } cases[] = {
      {"the limit falls inside the block", before.size() + 10, "I/O error 27", before},
      {"the limit is the block's end", before.size() + block_bytes, "written",
       before + engine::encode_windows1251(block)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("Errors.txt");
    write_bytes(path, before);
    const std::string said = testing::result_in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      rlimit limit{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
      try {
        TextFile f;
        f.open_append(path);
        f.write(block);
        f.close();
        return std::string("written");
      } catch (const InOutError& e) {
        return e.cause();
      }
    });
    EXPECT_EQ(said, c.outcome) << c.name;
    EXPECT_EQ(read_bytes(path), c.content) << c.name;
  }
}

TEST(TextFileTest, AppendingDoesNotCreateAMissingFile) {
  TempDir dir;
  TextFile f;
  EXPECT_THROW(f.open_append(dir.file("Errors.txt")), InOutError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Errors.txt")));
}

TEST(TextFileTest, TooManyOpenFilesLeavesTheOldFileAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens a pipe to check memory it is unsure of;
  // with no descriptor left it reports a false error. The plain build runs
  // this case.
  GTEST_SKIP() << "needs a free descriptor under the sanitizers";
#endif
  TempDir dir;
  const std::string path = dir.file("Errors.txt");
  write_bytes(path, "old report\r\n");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup() gives the lowest free descriptor, so every one below it is in use:
  // a limit there lets the process keep what it has and open nothing more.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // The failure is looked at only once descriptors are back: the sanitizers'
  // own checks need one.
  std::exception_ptr failure;
  try {
    TextFile::create_empty(path);
  } catch (...) {
    failure = std::current_exception();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  int error = 0;
  std::string text;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const InOutError& e) {
    error = e.posix_error();
    text = e.cause();
    EXPECT_EQ(e.path(), path);
  }
  EXPECT_EQ(error, EMFILE);
  EXPECT_EQ(text, "Too many open files");
  EXPECT_EQ(read_bytes(path), "old report\r\n");
}

}  // namespace
}  // namespace vers::platform
