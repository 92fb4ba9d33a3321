// A workbook file, read with plain reads: a small file whole at once, a
// large one a piece at a time (pread) as a reader asks, so that a check of
// a large form costs what it reads, not the file's size. Only regular files
// are read; anything else (a folder, a pipe, a device) is refused at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vers::engine::io {

class File {
 public:
  // Files up to this size are read whole when opened.
  static constexpr uint64_t kWholeUpTo = uint64_t{1} << 20;

  // Opens the file at path. Throws EngineError naming path when it is
  // missing, not a regular file, unreadable or empty.
  static File open(const std::string& path);

  // Bytes already in memory (the fuzzer and tests); name stands for the
  // file in messages.
  File(std::vector<uint8_t> bytes, std::string name);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // The size the file had when it was opened.
  uint64_t size() const { return size_; }
  const std::string& name() const { return name_; }

  // Copies the bytes [offset, offset + out.size()) into out. Throws
  // EngineError when they lie past the size, or when the file no longer
  // holds them (another program cut it short meanwhile).
  void read(uint64_t offset, std::span<uint8_t> out) const;

  // The same, into a new buffer of length bytes.
  std::vector<uint8_t> read(uint64_t offset, size_t length) const;

  // The file's first bytes, up to count, for recognising its format.
  std::vector<uint8_t> head(size_t count) const;

 private:
  File(int fd, uint64_t size, std::string name);

  std::vector<uint8_t> bytes_;  // a small file's bytes, or bytes handed over
  int fd_ = -1;                 // a large file's, read as asked
  uint64_t size_ = 0;
  std::string name_;
};

}  // namespace vers::engine::io
