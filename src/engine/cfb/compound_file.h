// Reader of the compound file container: a small FAT file system inside one
// file, in which .xls and .xlt workbooks keep their workbook stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cfb/stream_bytes.h"
#include "engine/io/file.h"

namespace vers::engine::cfb {

// True when the bytes start with the compound file signature.
bool has_signature(std::span<const uint8_t> file);

class CompoundFile {
 public:
  // Reads the header, the allocation table and the directory, and nothing
  // else of the file, which must outlive this object. Throws EngineError
  // naming the file when the container is damaged.
  explicit CompoundFile(const io::File& file);

  // True when the root storage holds a stream of that name (ASCII, compared
  // case-insensitively).
  bool has_stream(std::string_view name) const;

  // The stream of that name directly under the root storage, read whole,
  // or nothing. Throws EngineError when its sector chain is damaged.
  std::optional<StreamBytes> open_stream(std::string_view name);

  // The same, handing the stream the file this object reads: a regular
  // stream then reads its sectors from the file only as they are asked for
  // (see StreamBytes). Afterwards this object answers has_stream only, as
  // the file belongs to the stream or is gone.
  std::optional<StreamBytes> open_stream(std::string_view name, io::File&& file);

 private:
  struct Entry {
    std::u16string name;
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  [[noreturn]] void damaged(const std::string& what) const;
  void read_allocation_table();
  void read_directory();
  void read_mini_stream();
  std::vector<uint8_t> read_sector(uint32_t sector) const;
  std::vector<FilePiece> pieces_of(const std::vector<uint32_t>& chain, uint64_t size, const std::string& owner) const;
  std::vector<uint32_t> follow_chain(const std::vector<uint32_t>& table, uint32_t start, size_t unit_count,
                                     size_t units_wanted, const std::string& owner) const;
  StreamBytes read_regular(uint32_t start, uint64_t size, const std::string& owner, io::File* file = nullptr) const;
  StreamBytes read_mini(uint32_t start, uint64_t size, const std::string& owner) const;
  const Entry* find_root_child(std::string_view name) const;
  std::optional<StreamBytes> read_stream(std::string_view name, io::File* file);

  const io::File& file_;
  std::vector<uint8_t> header_;
  std::string display_name_;
  uint32_t sector_shift_ = 9;
  size_t sector_size_ = 512;
  size_t sector_count_ = 0;  // sectors after the header that the file reaches into
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> root_children_;  // directory indices
  std::optional<std::vector<uint8_t>> mini_stream_;
};

}  // namespace vers::engine::cfb
