// The bytes of one stream of a compound file, laid out as one run that the
// record readers index from the stream's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/io/file.h"

namespace vers::engine::cfb {

// A range of a file's bytes.
struct FilePiece {
  uint64_t offset = 0;
  size_t length = 0;
};

// A buffer of the stream's own, either filled at once or filled from the
// stream's pieces of a file a part at a time, as the readers ask for them
// (load): a reader of a large workbook then reads the globals and the few
// sheets a check needs, not the whole stream. Movable; the bytes stay where
// they are when moved.
class StreamBytes {
 public:
  // The stream's bytes, all there.
  explicit StreamBytes(std::vector<uint8_t> bytes);
  // The pieces of file (each inside it) laid end to end; file is kept to
  // read them from. A part is readable only once loaded.
  StreamBytes(io::File file, std::vector<FilePiece> pieces);

  StreamBytes(StreamBytes&&) noexcept;
  StreamBytes& operator=(StreamBytes&&) noexcept;
  ~StreamBytes();

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  // Writable, for decryption in place.
  uint8_t* data() { return data_; }

  // Makes the bytes [from, to) of bytes() readable, reading from the file
  // those never read. Throws EngineError when the file no longer holds them
  // (another program cut it short).
  void load(size_t from, size_t to);

 private:
  struct FileSource;

  std::vector<uint8_t> own_;             // the bytes given, all there
  std::unique_ptr<uint8_t[]> buffer_;    // or the bytes read from the file
  std::unique_ptr<FileSource> source_;   // where those come from
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vers::engine::cfb
