#include "engine/crypto/rc4_decryptor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/crypto/encrypted_spans.h"
#include "engine/crypto/rc4.h"

namespace vers::engine::crypto {
namespace {

constexpr size_t kBlockSize = 1024;
// Blocks whose key streams are made together: streams made four at a time
// cost about half of four made one after the other (see rc4_key_streams),
// and only the last few of a range may be left to be made alone.
constexpr size_t kBlocksAtOnce = 16;

class Rc4Decryptor : public StreamDecryptor {
 public:
  explicit Rc4Decryptor(Rc4KeyDerivation keys) : keys_(std::move(keys)) {}

  // A few blocks at a time: their key streams are made, zeroed over the
  // bytes in the clear, and XORed into the data, which copies those bytes
  // as they are. The key streams stay small enough for the first-level
  // cache.
  void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) override {
    to = std::min({to, in.size(), out.size()});
    EncryptedSpans spans(in, from, to);
    for (size_t begin = from; begin < to;) {
      const size_t first = begin / kBlockSize;
      const size_t last = std::min(first + kBlocksAtOnce, (to - 1) / kBlockSize + 1);
      const size_t end = std::min(to, last * kBlockSize);
      make_key_streams(first, last);
      uint8_t* key = streams_.data() + (begin - first * kBlockSize);
      spans.clear_in(begin, end, key);
      const uint8_t* source = in.data() + begin;
      uint8_t* target = out.data() + begin;
      for (size_t n = 0; n < end - begin; ++n) target[n] = source[n] ^ key[n];
      begin = end;
    }
  }

 private:
  // The key streams of the blocks [first, last) into streams_. The last
  // block's is kept: pieces decrypted one after the other share the block
  // where one ends and the next begins.
  void make_key_streams(size_t first, size_t last) {
    size_t made_from = first;
    if (kept_block_ == first) {
      std::copy(kept_.begin(), kept_.end(), streams_.begin());
      ++made_from;
    }
    const size_t count = last - made_from;
    for (size_t k = 0; k < count; ++k) {
      key_views_[k] = keys_.block_key(static_cast<uint32_t>(made_from + k), keys_room_[k]);
      outs_[k] = std::span<uint8_t>(streams_).subspan((made_from - first + k) * kBlockSize, kBlockSize);
    }
    rc4_key_streams(std::span(key_views_).first(count), std::span(outs_).first(count));
    if (last > made_from) {
      const auto last_stream = streams_.begin() + ptrdiff_t((last - 1 - first) * kBlockSize);
      std::copy(last_stream, last_stream + kBlockSize, kept_.begin());
      kept_block_ = last - 1;
    }
  }

  Rc4KeyDerivation keys_;
  std::array<uint8_t, kBlocksAtOnce * kBlockSize> streams_{};
  std::array<uint8_t, kBlockSize> kept_{};
  size_t kept_block_ = SIZE_MAX;
  std::array<std::array<uint8_t, 16>, kBlocksAtOnce> keys_room_{};
  std::array<std::span<const uint8_t>, kBlocksAtOnce> key_views_;
  std::array<std::span<uint8_t>, kBlocksAtOnce> outs_;
};

}  // namespace

std::unique_ptr<StreamDecryptor> rc4_stream_decryptor(Rc4KeyDerivation keys) {
  return std::make_unique<Rc4Decryptor>(std::move(keys));
}

}  // namespace vers::engine::crypto
