#include "engine/biff/encrypted_spans.h"

#include <algorithm>
#include <cstring>

#include "engine/biff/record_types.h"
#include "engine/cfb/little_endian.h"

namespace vers::engine::biff {
namespace {

constexpr size_t kHeaderSize = 4;

// Records that stay in the clear in an encrypted stream.
bool is_never_encrypted(uint16_t type) {
  switch (type) {
    case biff::record::kBof:
    case biff::record::kBofBiff2:
    case biff::record::kBofBiff3:
    case biff::record::kBofBiff4:
    case biff::record::kFilePass:
    case 0x00E1:  // INTERFACEHDR
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return true;
    default:
      return false;
  }
}

// BOUNDSHEET's first field, the stream position of its sheet, is in the clear.
constexpr size_t kBoundSheetClearBytes = 4;

}  // namespace

EncryptedSpans::EncryptedSpans(std::span<const uint8_t> stream, size_t from, size_t to)
    : stream_(stream), next_(from), to_(std::min(to, stream.size())) {}

bool EncryptedSpans::next(RecordSpan& record) {
  if (ended_ || next_ >= to_ || stream_.size() - next_ < kHeaderSize) {
    ended_ = true;
    return false;
  }
  const uint16_t type = read_u16(stream_.data() + next_);
  record.size = read_u16(stream_.data() + next_ + 2);
  record.header = next_;
  const size_t data = next_ + kHeaderSize;
  const size_t available = std::min<size_t>(record.size, stream_.size() - data);
  record.end = data + available;
  if (is_never_encrypted(type))
    record.encrypted = record.end;
  else if (type == biff::record::kBoundSheet)
    record.encrypted = data + std::min(kBoundSheetClearBytes, available);
  else
    record.encrypted = data;
  if (available < record.size) ended_ = true;
  next_ = record.end;
  return true;
}

void EncryptedSpans::clear_in(size_t begin, size_t end, uint8_t* mask) {
  const auto clear = [&](size_t from, size_t to) {
    from = std::max(from, begin);
    to = std::min(to, end);
    if (from < to) std::memset(mask + (from - begin), 0, to - from);
  };
  for (;;) {
    if (!has_current_) {
      // The next record's header is read only once the range reaches it.
      if (!ended_ && next_ >= end) return;
      has_current_ = next(current_);
      if (!has_current_) {  // padding, or what follows a record cut short
        clear(next_, end);
        return;
      }
    }
    // Most records are cells: a header alone in the clear, all in the range.
    if (current_.encrypted == current_.header + kHeaderSize && current_.header >= begin &&
        current_.encrypted <= end) {
      std::memset(mask + (current_.header - begin), 0, kHeaderSize);
    } else {
      clear(current_.header, current_.encrypted);
    }
    if (current_.end > end) return;  // it runs on into the next range
    has_current_ = false;
  }
}

}  // namespace vers::engine::biff
