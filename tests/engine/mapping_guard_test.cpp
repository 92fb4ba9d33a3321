#include "engine/mapping_guard.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/file_bytes.h"

namespace vers::engine {
namespace {

namespace fs = std::filesystem;

// A file large enough to be mapped, cut to its first page afterwards.
class MappedFile : public testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_ = FileBytes::kMapFrom + 4 * page_;
    std::vector<char> bytes(size_, 'x');
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  void TearDown() override { fs::remove(path_); }
  void cut_short() { fs::resize_file(path_, page_); }

  size_t page_ = 4096;
  size_t size_ = 0;
  fs::path path_ = fs::temp_directory_path() / ("vers_mapping_guard_" + std::to_string(::getpid()) + ".bin");
};

// A watched mapping whose pages are lost reads zeros there, and says so;
// its pages still in the file read as they are.
TEST_F(MappedFile, LostPagesOfAWatchedMappingReadAsZeros) {
  FileBytes file = FileBytes::open(path_.string());
  ASSERT_TRUE(file.mapped());
  EXPECT_FALSE(file.changed());
  cut_short();
  const std::span<const uint8_t> bytes = file.bytes();
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_FALSE(file.changed());
  EXPECT_EQ(bytes[2 * page_ + 5], 0);
  EXPECT_TRUE(file.changed());
  EXPECT_EQ(bytes[size_ - 1], 0);
  EXPECT_TRUE(file.change_flag()->load());
}

// Once the watch stops, the mapping is the system's again: a lost page
// ends the process by SIGBUS, as it would with no guard at all (or, under a
// sanitizer, whose handler had the signal before, by that handler's report
// and abort or exit). A process that lived on would exit with 0.
bool ended_by_the_fault(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST_F(MappedFile, UnwatchedMappingEndsTheProcessAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        std::atomic<bool> faulted{false};
        MappingWatch watch = MappingWatch::start(mapped, size_, &faulted);
        watch.stop();
        cut_short();
        volatile uint8_t byte = static_cast<const uint8_t*>(mapped)[2 * page_];
        (void)byte;
        std::exit(0);
      },
      ended_by_the_fault, "");
}

}  // namespace
}  // namespace vers::engine
