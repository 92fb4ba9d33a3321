/*
 * Reads one archive member in pieces, copying its bytes straight from the file when stored or
 * inflating them with ISA-L otherwise. Either way it checks the CRC-32 once the member ends.
 * taken_ counts the raw bytes consumed from offset_, and finished_ makes later reads return 0.
 */
#include "engine/zip/member_inflater.h"

#include <isa-l/crc.h>

#include <algorithm>

#include "engine/error.h"

namespace vers::engine::zip {
namespace {

// Raw bytes are read from the file in pieces this large.
constexpr size_t kRawPiece = size_t{64} << 10;
// The inflater counts bytes in 32-bit amounts.
constexpr size_t kMaxOutput = size_t{1} << 30;

}  // namespace

MemberInflater::MemberInflater(const io::File& file, uint64_t offset, uint64_t size, bool stored,
                               uint32_t expected_crc, std::string what)
    : file_(file), offset_(offset), size_(size), stored_(stored), expected_crc_(expected_crc), what_(std::move(what)) {
  // A stored member is copied directly, so state_ stays null.
  if (!stored_) {
    state_ = std::make_unique<inflate_state>();
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP_NO_HDR;  // the zip checksum is gzip's
  }
}

MemberInflater::~MemberInflater() = default;

void MemberInflater::fail(const std::string& detail) const {
  throw EngineError(ErrorKind::Damaged, "Файл " + what_ + " повреждён: " + detail);
}

// Points the inflater at the next raw piece, capped at kRawPiece and at what remains of size_: a
// 100000-byte member yields 65536 and then 34464.
void MemberInflater::refill() {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kRawPiece, size_ - taken_));
  raw_.resize(n);
  file_.read(offset_ + taken_, raw_);
  taken_ += n;
  state_->next_in = raw_.data();
  state_->avail_in = static_cast<uint32_t>(n);
}

size_t MemberInflater::read(char* buffer, size_t size) {
  if (finished_ || size == 0) return 0;
  // The cap keeps the 32-bit avail_out from wrapping; a caller asking for more simply reads again.
  size = std::min(size, kMaxOutput);
  if (stored_) {
    const size_t produced = static_cast<size_t>(std::min<uint64_t>(size, size_ - taken_));
    file_.read(offset_ + taken_, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), produced));
    taken_ += produced;
    stored_crc_ = crc32_gzip_refl(stored_crc_, reinterpret_cast<const uint8_t*>(buffer), produced);
    // Only a read yielding nothing marks the end, so the checksum is checked on that call.
    finished_ = produced == 0;
    if (finished_ && stored_crc_ != expected_crc_) fail("контрольная сумма части не сходится");
    return produced;
  }
  inflate_state& s = *state_;
  s.next_out = reinterpret_cast<uint8_t*>(buffer);
  s.avail_out = static_cast<uint32_t>(size);
  while (s.avail_out > 0) {
    if (s.avail_in == 0 && taken_ < size_) refill();
    const uint32_t before = s.avail_out;
    if (isal_inflate(&s) != ISAL_DECOMP_OK) fail("данные архива не читаются");
    if (s.block_state == ISAL_BLOCK_FINISH) {
      finished_ = true;
      break;
    }
    // No progress with every raw byte taken: the member ends too soon.
    if (s.avail_out == before && s.avail_in == 0 && taken_ == size_) fail("данные архива обрываются");
  }
  // s.crc covers all output, so it is compared only once the final block is reached.
  if (finished_ && s.crc != expected_crc_) fail("контрольная сумма части не сходится");
  return size - s.avail_out;
}

}  // namespace vers::engine::zip
