// RC4 decryption of a workbook stream's records, a few blocks at a time.
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "engine/biff/encrypted_spans.h"
#include "engine/biff/record_decryptor.h"

namespace vers::engine::biff {
namespace {

using crypto::kRc4BlockSize;

// Blocks whose key streams are made together: streams made four at a time
// cost about half of four made one after the other (see rc4_key_streams).
constexpr size_t kBlocksAtOnce = 16;

class Rc4Decryptor : public RecordDecryptor {
 public:
  explicit Rc4Decryptor(crypto::Rc4KeyDerivation keys) : keys_(std::move(keys)) {}

  // A few blocks at a time: their key streams are made, zeroed over the
  // bytes in the clear, and XORed into the data, which copies those bytes
  // as they are. The key streams stay small enough for the first-level
  // cache.
  void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) override {
    to = std::min({to, in.size(), out.size()});
    EncryptedSpans spans(in, from, to);
    for (size_t begin = from; begin < to;) {
      const size_t first = begin / kRc4BlockSize;
      const size_t last = std::min(first + kBlocksAtOnce, (to - 1) / kRc4BlockSize + 1);
      const size_t end = std::min(to, last * kRc4BlockSize);
      make_key_streams(first, last);
      uint8_t* key = streams_.data() + (begin - first * kRc4BlockSize);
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
    size_t count = 0;
    for (size_t block = first; block < last; ++block) {
      const std::span<uint8_t> out(streams_.data() + (block - first) * kRc4BlockSize, kRc4BlockSize);
      if (block == kept_block_) {
        std::copy(kept_.begin(), kept_.end(), out.begin());
      } else {
        blocks_[count] = block;
        outs_[count++] = out;
      }
    }
    keys_.key_streams(std::span(blocks_).first(count), std::span(outs_).first(count));
    const auto last_stream = streams_.begin() + ptrdiff_t((last - 1 - first) * kRc4BlockSize);
    std::copy(last_stream, last_stream + kRc4BlockSize, kept_.begin());
    kept_block_ = last - 1;
  }

  crypto::Rc4KeyDerivation keys_;
  std::array<uint8_t, kBlocksAtOnce * kRc4BlockSize> streams_{};
  std::array<uint8_t, kRc4BlockSize> kept_{};
  size_t kept_block_ = SIZE_MAX;
  std::array<size_t, kBlocksAtOnce> blocks_{};  // made here, with their outs
  std::array<std::span<uint8_t>, kBlocksAtOnce> outs_;
};

}  // namespace

std::unique_ptr<RecordDecryptor> rc4_record_decryptor(crypto::Rc4KeyDerivation keys) {
  return std::make_unique<Rc4Decryptor>(std::move(keys));
}

}  // namespace vers::engine::biff
