#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/biff/record_types.h"
#include "engine/crypto/rc4.h"
#include "engine/biff/record_decryptor.h"
#include "engine/crypto/rc4_key.h"

namespace vers::engine::biff {
using crypto::kRc4BlockSize;
using crypto::Rc4;
using crypto::Rc4KeyDerivation;

namespace {

constexpr size_t kBlock = 1024;

// A stream of records of every length, as an encrypted workbook holds
// them: among them records that stay in the clear, and BOUNDSHEET records,
// whose first four bytes do.
struct SyntheticStream {
  std::vector<uint8_t> plain;
  std::vector<bool> encrypted;  // by byte
  std::vector<size_t> record_starts;
};

SyntheticStream make_stream(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  SyntheticStream s;
  const uint16_t types[] = {0x00FD, 0x0203, 0x0006, biff::record::kBof, biff::record::kBoundSheet, 0x00E1, 0x003C};
  while (s.plain.size() + 4 <= size) {
    const uint16_t type = types[random() % std::size(types)];
    // Mostly short records, as cells are; now and then one that crosses
    // several blocks.
    const size_t wanted = random() % 8 == 0 ? random() % 5000 : random() % 40;
    const size_t length = std::min<size_t>(wanted, size - s.plain.size() - 4);
    s.record_starts.push_back(s.plain.size());
    s.plain.insert(s.plain.end(), {uint8_t(type), uint8_t(type >> 8), uint8_t(length), uint8_t(length >> 8)});
    s.encrypted.insert(s.encrypted.end(), 4, false);
    const bool clear = type == biff::record::kBof || type == 0x00E1;
    for (size_t n = 0; n < length; ++n) {
      s.plain.push_back(uint8_t(random()));
      s.encrypted.push_back(!clear && !(type == biff::record::kBoundSheet && n < 4));
    }
  }
  return s;
}

// Encrypts as the format does, block by block with the cipher alone: the
// key stream restarts at every block and runs on over the bytes in the
// clear.
std::vector<uint8_t> encrypt(const SyntheticStream& s, const Rc4KeyDerivation& keys) {
  std::vector<uint8_t> out = s.plain;
  for (size_t block = 0; block * kBlock < out.size(); ++block) {
    std::vector<uint8_t> stream(kBlock, 0);
    Rc4(keys.block_key(uint32_t(block))).apply(stream);
    for (size_t n = 0; n < kBlock && block * kBlock + n < out.size(); ++n)
      if (s.encrypted[block * kBlock + n]) out[block * kBlock + n] ^= stream[n];
  }
  return out;
}

// Pieces that start at record headers, of every kind of length: within a
// block, across many, ending inside a record; decrypted one after the
// other into a buffer of their own and in place, they give the plain
// stream, and leave the bytes past a piece's end as they were.
TEST(CryptoRc4DecryptorTest, DecryptsAnyPieceOfTheStreamFromARecordOn) {
  const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Rc4KeyDerivation keys[] = {Rc4KeyDerivation::standard(u"VelvetSweatshop", salt),
                                   Rc4KeyDerivation::cryptoapi(u"VelvetSweatshop", salt, 40),
                                   Rc4KeyDerivation::cryptoapi(u"VelvetSweatshop", salt, 128)};
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const SyntheticStream s = make_stream(70'000, seed);
    for (const Rc4KeyDerivation& key : keys) {
      const std::vector<uint8_t> encrypted = encrypt(s, key);
      ASSERT_NE(encrypted, s.plain);
      // Every n-th record starts a piece.
      for (const size_t every : {size_t{1}, size_t{7}, size_t{300}, SIZE_MAX}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", a piece every " + std::to_string(every) + " records");
        std::vector<size_t> starts;
        for (size_t r = 0; r < s.record_starts.size(); r += std::max<size_t>(every, 1)) {
          starts.push_back(s.record_starts[r]);
          if (every == SIZE_MAX) break;
        }
        starts.push_back(encrypted.size());
        const std::unique_ptr<RecordDecryptor> apart = rc4_record_decryptor(key);
        const std::unique_ptr<RecordDecryptor> in_place = rc4_record_decryptor(key);
        std::vector<uint8_t> out(encrypted.size(), 0xEE);
        std::vector<uint8_t> same = encrypted;
        for (size_t p = 0; p + 1 < starts.size(); ++p) {
          apart->decrypt(encrypted, out, starts[p], starts[p + 1]);
          in_place->decrypt(same, same, starts[p], starts[p + 1]);
          if (p + 2 < starts.size()) {
            ASSERT_EQ(out[starts[p + 1]], 0xEE) << "past the piece's end";
            ASSERT_EQ(same[starts[p + 1]], encrypted[starts[p + 1]]) << "past the piece's end";
          }
        }
        EXPECT_EQ(out, s.plain);
        EXPECT_EQ(same, s.plain);
      }
      // A piece that ends inside a record decrypts up to there.
      std::vector<uint8_t> out(encrypted.size(), 0xEE);
      const size_t end = s.record_starts[s.record_starts.size() / 2] + 3;
      rc4_record_decryptor(key)->decrypt(encrypted, out, 0, end);
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + end, s.plain.begin()));
      EXPECT_EQ(out[end], 0xEE);
    }
  }
}

}  // namespace
}  // namespace vers::engine::biff
