// A workbook file as the readers get it: a small one read whole, a large
// one read as asked; anything but a regular file refused at once, with a
// message that says what it is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/io/file.h"
#include "verify/temp_dir.h"

namespace vers::engine::io {
namespace {

namespace fs = std::filesystem;

class IoFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<uint8_t>& content) {
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path.string();
  }
  vers::testing::TempDir dir_;
};

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// The kind and message of the failure of what.
template <typename What>
std::pair<ErrorKind, std::string> failure_of(What&& what) {
  try {
    what();
  } catch (const EngineError& e) {
    return {e.kind(), e.what()};
  }
  ADD_FAILURE() << "no failure";
  return {};
}

// Read whole or as asked, every range of the file is its bytes.
TEST_F(IoFile, EveryRangeIsTheFilesBytes) {
  const size_t sizes[] = {1, 511, size_t(File::kWholeUpTo), size_t(File::kWholeUpTo) + 1, 1'300'007};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> content = pattern(size);
    const File file = File::open(write("книга.xls", content));
    ASSERT_EQ(file.size(), size);
    EXPECT_EQ(file.read(0, size), content);
    const size_t middle = size / 3;
    const std::vector<uint8_t> piece = file.read(middle, size - middle);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), content.begin() + ptrdiff_t(middle)));
    EXPECT_EQ(failure_of([&] { file.read(size - 1, 2); }).first, ErrorKind::Damaged);
  }
}

// A large file cut short after it was opened: the bytes still there read,
// the lost ones fail as changed, every time they are asked for.
TEST_F(IoFile, ARangeLostSinceTheFileWasOpenedFailsAsChanged) {
  const std::vector<uint8_t> content = pattern(size_t(File::kWholeUpTo) * 2);
  const std::string path = write("книга.xls", content);
  const File file = File::open(path);
  fs::resize_file(path, content.size() / 2);
  EXPECT_EQ(file.read(100, 1000), std::vector<uint8_t>(content.begin() + 100, content.begin() + 1100));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto [kind, message] = failure_of([&] { file.read(content.size() / 2 - 10, 100); });
    EXPECT_EQ(kind, ErrorKind::ChangedWhileRead);
    EXPECT_NE(message.find("изменился при чтении"), std::string::npos) << message;
  }
}

// What is not a regular file, or not there, fails at once, saying what it is.
TEST_F(IoFile, WhatIsNotARegularFileIsRefusedAtOnce) {
  const fs::path fifo = dir_.path() / "канал.xls";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path loop = dir_.path() / "петля.xls";
  fs::create_symlink(loop, loop);
  const struct Case {
    const char* what;
    std::string path;
    ErrorKind kind;
    const char* words;
  } cases[] = {
      {"a folder", dir_.path().string(), ErrorKind::NotRegularFile, "папка"},
      {"a pipe", fifo.string(), ErrorKind::NotRegularFile, "канал (FIFO)"},
      {"a device", "/dev/zero", ErrorKind::NotRegularFile, "устройство"},
      {"missing", (dir_.path() / "нет такой.xls").string(), ErrorKind::MissingFile, "не найден"},
      {"a symlink loop", loop.string(), ErrorKind::Unreadable, "петлю"},
      {"a name too long", (dir_.path() / std::string(300, 'x')).string(), ErrorKind::Unreadable,
       "слишком длинное имя"},
      {"empty", write("пустая.xls", {}), ErrorKind::NotWorkbook, "пуст"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [kind, message] = failure_of([&] { File::open(c.path); });
    EXPECT_EQ(kind, c.kind) << message;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
  }
}

// Moved, a file still reads; bytes handed over read as a file does.
TEST_F(IoFile, MovedOrInMemoryAFileReadsTheSame) {
  const std::vector<uint8_t> content = pattern(size_t(File::kWholeUpTo) + 5000);
  File original = File::open(write("книга.xls", content));
  File moved(std::move(original));
  EXPECT_EQ(moved.read(0, content.size()), content);
  File in_memory(content, "книга.xls");
  EXPECT_EQ(in_memory.read(7, 100), std::vector<uint8_t>(content.begin() + 7, content.begin() + 107));
  EXPECT_EQ(in_memory.name(), "книга.xls");
  moved = std::move(in_memory);
  EXPECT_EQ(moved.head(4), std::vector<uint8_t>(content.begin(), content.begin() + 4));
}

}  // namespace
}  // namespace vers::engine::io
