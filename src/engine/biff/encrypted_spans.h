// Which bytes of an encrypted workbook stream are encrypted. Record headers
// stay in the clear, and so do a few whole records (BOF, FILEPASS,
// INTERFACEHDR and the like) and BOUNDSHEET's first field, the stream
// position of its sheet, which a reader needs before it can decrypt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vers::engine::biff {

// One record as its header, in the clear, tells: [header, encrypted) is in
// the clear, [encrypted, end) is encrypted. A record cut short by the end
// of the stream ends there.
struct RecordSpan {
  size_t header = 0;
  size_t encrypted = 0;
  size_t end = 0;
  uint16_t size = 0;  // of its data, as the header states it
};

// Walks the records of a stream from a record's header on, reading their
// headers as it goes: a header is read only when the walk reaches it, so
// the bytes after it may be decrypted in place meanwhile.
class EncryptedSpans {
 public:
  // The records of stream that start from from (a record's header) and
  // before to.
  EncryptedSpans(std::span<const uint8_t> stream, size_t from, size_t to);

  // The next record; false past the last one (a few bytes of padding that
  // cannot hold a header end the walk as well, and so does a record cut
  // short).
  bool next(RecordSpan& record);

  // Zeroes the bytes of mask that lie over bytes in the clear, where mask
  // stands for the stream's bytes [begin, end). Called for ranges one
  // after the other, from the walk's first record on. Bytes after the last
  // record (padding) count as in the clear.
  void clear_in(size_t begin, size_t end, uint8_t* mask);

 private:
  std::span<const uint8_t> stream_;
  size_t next_;  // where the next record's header starts
  size_t to_;
  RecordSpan current_;  // the record clear_in is in
  bool has_current_ = false;
  bool ended_ = false;  // no record after current_ (or none at all)
};

}  // namespace vers::engine::biff
