#include "engine/biff/workbook_stream.h"

#include <algorithm>
#include <optional>

#include "engine/biff/record_reader.h"
#include "engine/biff/record_types.h"
#include "engine/biff/workbook_globals.h"
#include "engine/cfb/little_endian.h"

namespace vers::engine::biff {
namespace {

constexpr size_t kHeaderSize = 4;

// The walk over the globals reads this much ahead of the record it is at,
// so that it reads the file in a few large pieces.
constexpr size_t kReadAhead = size_t{256} << 10;

}  // namespace

WorkbookStream::WorkbookStream(cfb::StreamBytes stream, const std::string& book)
    : stream_(std::move(stream)), book_(book) {
  // Record headers are in the clear, so the globals can be walked as they are.
  const std::span<const uint8_t> bytes = stream_.bytes();
  std::optional<size_t> filepass;
  BiffVersion version = BiffVersion::Biff8;
  size_t at = 0;
  size_t read_to = 0;
  while (bytes.size() - at >= kHeaderSize) {
    if (at + kHeaderSize + 0xFFFF > read_to) {
      read_to = at + kReadAhead;
      stream_.load(at, read_to);
    }
    const uint16_t type = read_u16(bytes.data() + at);
    const size_t length = read_u16(bytes.data() + at + 2);
    if (bytes.size() - at - kHeaderSize < length) {
      Record cut;
      RecordReader(bytes, at, book).next(cut);  // says that the record is cut short
    }
    if (at == 0) version = version_of_bof(Record{type, bytes.subspan(at + kHeaderSize, length), at}, book);
    if (type == record::kFilePass && !filepass) filepass = at;
    at += kHeaderSize + length;
    if (type == record::kEof) break;
  }
  globals_end_ = at;
  if (!filepass) return;
  size_t records_start = 0;
  decryptor_ = open_filepass(bytes, *filepass, version, book, records_start);
  decrypt(records_start, globals_end_);
}

WorkbookStream::~WorkbookStream() = default;
WorkbookStream::WorkbookStream(WorkbookStream&&) noexcept = default;

void WorkbookStream::decrypt(size_t from, size_t to) {
  const std::span<uint8_t> plain(stream_.data(), stream_.bytes().size());
  decryptor_->decrypt(plain, plain, from, to);
}

std::span<const uint8_t> WorkbookStream::substream(size_t start, const std::vector<size_t>& substream_starts) {
  // A substream runs up to the nearest other substream's start.
  size_t end = bytes().size();
  for (const size_t other : substream_starts)
    if (other > start) end = std::min(end, other);
  if (start >= end) return bytes().first(std::min(start, end));
  if (std::find(read_.begin(), read_.end(), start) == read_.end()) {
    // Never into the globals, read already: the pieces decrypted never
    // overlap.
    const size_t from = std::max(start, globals_end_);
    if (from < end) {
      stream_.load(from, end);
      if (decryptor_) decrypt(from, end);
    }
    read_.push_back(start);
  }
  return bytes().first(end);
}

}  // namespace vers::engine::biff
