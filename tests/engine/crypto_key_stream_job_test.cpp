#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/crypto/key_stream_job.h"
#include "engine/crypto/rc4.h"
#include "engine/crypto/rc4_key.h"

namespace vers::engine::crypto {
namespace {

constexpr size_t kBlock = kRc4BlockSize;

Rc4KeyDerivation test_keys() {
  const uint8_t salt[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  return Rc4KeyDerivation::standard(u"VelvetSweatshop", salt);
}

std::vector<uint8_t> alone(const Rc4KeyDerivation& keys, size_t block) {
  std::vector<uint8_t> stream(kBlock, 0);
  Rc4(keys.block_key(uint32_t(block))).apply(stream);
  return stream;
}

// Whichever core makes a block, and in whatever order the reader asks for
// them, each block's key stream is the one its key alone gives: in order
// (the reader and the helper share the groups), backwards (the reader
// makes what the helper has not come to), and after a pause (the helper
// has made them all).
TEST(CryptoKeyStreamJobTest, EveryBlockIsItsKeysStreamWhoeverMadeIt) {
  const Rc4KeyDerivation keys = test_keys();
  const size_t first = 5, count = 37;  // groups of four and one of one
  std::vector<std::vector<uint8_t>> expected;
  for (size_t b = first; b < first + count; ++b) expected.push_back(alone(keys, b));
  for (const int order : {0, 1, 2}) {
    SCOPED_TRACE("order " + std::to_string(order));
    for (int round = 0; round < 20; ++round) {
      KeyStreamJob job(keys, first, count);
      EXPECT_EQ(job.first(), first);
      EXPECT_EQ(job.end(), first + count);
      for (size_t n = 0; n < count; ++n) {
        const size_t block = order == 1 ? first + count - 1 - n : first + n;
        const uint8_t* made = job.block(block);
        if (!made) continue;  // the helper was held up at that group: the reader makes it itself
        ASSERT_TRUE(std::equal(made, made + kBlock, expected[block - first].begin())) << "block " << block;
      }
    }
  }
}

// A job may go at any moment: before the helper has begun, while it works
// on a group, after the reader has taken a few blocks. Nothing made for it
// outlives it (the sanitizers would see a write into a freed job).
TEST(CryptoKeyStreamJobTest, AJobGoesWhateverTheHelperIsDoing) {
  const Rc4KeyDerivation keys = test_keys();
  const std::vector<uint8_t> expected = alone(keys, 300);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::unique_ptr<KeyStreamJob>> jobs;
    for (int j = 0; j < 4; ++j) jobs.push_back(std::make_unique<KeyStreamJob>(keys, 300, 64 + j));
    if (round % 3 == 1) {
      const uint8_t* made = jobs[round % 4]->block(300);
      if (made) { ASSERT_TRUE(std::equal(made, made + kBlock, expected.begin())); }
    }
    if (round % 2) jobs.erase(jobs.begin());  // the oldest first, as a decryptor lets them go
  }
  KeyStreamJob empty(keys, 0, 0);
  EXPECT_EQ(empty.end(), 0u);
}

}  // namespace
}  // namespace vers::engine::crypto
