// The RC4 stream cipher. Encrypting and decrypting are the same operation:
// the key stream is XORed into the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vers::engine::crypto {

class Rc4 {
 public:
  // key: 1 to 256 bytes.
  explicit Rc4(std::span<const uint8_t> key);

  // XORs the next data.size() bytes of the key stream into data.
  void apply(std::span<uint8_t> data);

 private:
  std::array<uint8_t, 256> state_{};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// How many key streams rc4_key_streams makes together, in one loop.
inline constexpr size_t kKeyStreamsTogether = 4;

// Writes the first bytes of the key streams of keys of the same length (1 to
// 256 bytes), each to its out, which are all of one size. The streams do not
// depend on each other, so they are made four at a time in one loop, which
// the processor works on all at once: about half the time of four one after
// the other. Of one or two streams left over, each is made alone. Keys of
// unlike lengths are each made alone.
void rc4_key_streams(std::span<const std::span<const uint8_t>> keys, std::span<const std::span<uint8_t>> out);

}  // namespace vers::engine::crypto
