// The workbook stream as the record readers see it: made readable a piece
// at a time, so that the cost follows what is read: the globals (the records
// up to the first EOF) at once, a sheet's substream when it is first asked
// for. A stream whose globals hold a FILEPASS record is decrypted so, piece
// by piece, in its own buffer: the key stream restarts at every 1024-byte
// block, so any piece decrypts on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/biff/record_decryptor.h"
#include "engine/cfb/stream_bytes.h"

namespace vers::engine::biff {

class WorkbookStream {
 public:
  // Reads (and decrypts) the globals. Throws EngineError as
  // decrypt_workbook_stream does, when the stream does not start with a
  // BOF, and when the file cannot be read.
  WorkbookStream(cfb::StreamBytes stream, const std::string& book);
  ~WorkbookStream();
  WorkbookStream(WorkbookStream&&) noexcept;

  // Only the globals and the substreams asked for are readable.
  std::span<const uint8_t> bytes() const { return stream_.bytes(); }

  // The globals: the records up to the first EOF and that EOF (the whole
  // stream when it has none).
  std::span<const uint8_t> globals() const { return bytes().first(globals_end_); }

  // The stream up to the end of the substream that starts at start, which
  // runs up to the nearest of substream_starts after it (or to the stream's
  // end); that substream is made readable, once. Throws EngineError when the
  // file cannot be read.
  std::span<const uint8_t> substream(size_t start, const std::vector<size_t>& substream_starts);

 private:
  void decrypt(size_t from, size_t to);  // the records from from, a header, up to to

  cfb::StreamBytes stream_;
  std::string book_;
  std::unique_ptr<RecordDecryptor> decryptor_;  // none: the stream is in the clear
  size_t globals_end_ = 0;
  std::vector<size_t> read_;  // starts of the substreams made readable
};

}  // namespace vers::engine::biff
