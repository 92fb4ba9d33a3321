#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/crypto/digest.h"
#include "engine/crypto/rc4.h"

namespace vers::engine::crypto {
namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

struct KnownAnswer {
  std::string key;
  std::string plaintext;
  std::string ciphertext;  // hex
};

TEST(CryptoRc4Test, EncryptsThePublishedVectors) {
  const KnownAnswer cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
  };
  for (const KnownAnswer& c : cases) {
    std::vector<uint8_t> data = bytes(c.plaintext);
    Rc4(bytes(c.key)).apply(data);
    EXPECT_EQ(data, hex(c.ciphertext)) << c.key;
    Rc4(bytes(c.key)).apply(data);
    EXPECT_EQ(data, bytes(c.plaintext)) << "decrypting with " << c.key;
  }
}

// Makes the key streams of the keys together, length bytes each, and
// expects each to be the one its key alone gives; returns them.
std::vector<std::vector<uint8_t>> expect_each_alone(const std::vector<std::vector<uint8_t>>& keys, size_t length) {
  std::vector<std::vector<uint8_t>> streams(keys.size(), std::vector<uint8_t>(length, 0xAA));
  std::vector<std::span<const uint8_t>> key_views(keys.begin(), keys.end());
  std::vector<std::span<uint8_t>> out(streams.begin(), streams.end());
  rc4_key_streams(key_views, out);
  for (size_t k = 0; k < keys.size(); ++k) {
    std::vector<uint8_t> alone(length, 0);
    Rc4(keys[k]).apply(alone);
    EXPECT_EQ(streams[k], alone) << "stream " << k << " of " << keys.size();
  }
  return streams;
}

// The key stream of the 40-bit key 0x0102030405, made beside those of other
// keys, is the one RFC 6229 publishes, checked at several offsets; and
// every stream made together is the one its key alone gives, whether the
// streams fill groups or not, for keys of every length.
TEST(CryptoRc4Test, MakesSeveralKeyStreamsAtOnce) {
  const struct {
    size_t offset;
    std::string stream;
  } published[] = {
      {0, "b2396305f03dc027ccc3524a0a1118a8"},    {16, "6982944f18fc82d589c403a47a0d0919"},
      {240, "28cb1132c96ce286421dcaadb8b69eae"},  {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {496, "42b7d0cdd918a8a33dd51781c81f4041"},  {1008, "45129048e6a0ed0b56b490338f078da5"},
  };
  // count keys of key_size bytes, the first 0x0102030405... when it is 5.
  const auto make_keys = [](size_t count, size_t key_size) {
    std::vector<std::vector<uint8_t>> keys(count);
    for (size_t k = 0; k < count; ++k)
      for (size_t n = 0; n < key_size; ++n)
        keys[k].push_back(static_cast<uint8_t>(k == 0 && key_size == 5 ? n + 1 : n * (31 + 2 * k) + 7 * k));
    return keys;
  };
  for (const size_t count : {1, 2, 3, 4, 5, 7, 8, 9, 21}) {
    const auto streams = expect_each_alone(make_keys(count, 5), 1024);
    for (const auto& c : published) {
      EXPECT_EQ(std::vector<uint8_t>(streams[0].begin() + c.offset, streams[0].begin() + c.offset + 16), hex(c.stream))
          << "offset " << c.offset << ", " << count << " streams";
    }
  }
  // Keys of the longest length, and a stream shorter than the state.
  expect_each_alone(make_keys(4, 256), 100);
  expect_each_alone(make_keys(6, 16), 1500);
}

// Keys of unlike lengths cannot be made in one group: each stream is still
// its own key's.
TEST(CryptoRc4Test, KeysOfUnlikeLengthsEachGiveTheirOwnStream) {
  expect_each_alone({bytes("Key"), bytes("Wiki"), bytes("Secret")}, 64);
}

TEST(CryptoDigestTest, HashesThePublishedVectors) {
  const std::vector<uint8_t> abc = bytes("abc");
  const Md5Digest m = md5(abc);
  EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.end()), hex("900150983cd24fb0d6963f7d28e17f72"));
  const Sha1Digest s = sha1(abc);
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.end()), hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
  const Md5Digest empty = md5({});
  EXPECT_EQ(std::vector<uint8_t>(empty.begin(), empty.end()), hex("d41d8cd98f00b204e9800998ecf8427e"));
}

// One digest hashes again and again, and hashing parts is hashing them
// joined.
TEST(CryptoDigestTest, ReusedDigestHashesEachInputOnItsOwn) {
  const std::vector<uint8_t> a = bytes("a"), bc = bytes("bc"), abc = bytes("abc");
  const struct {
    Digest::Algorithm algorithm;
    const char* abc_hash;
    const char* empty_hash;
  } cases[] = {
      {Digest::Algorithm::Md5, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
      {Digest::Algorithm::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const auto& c : cases) {
    Digest digest(c.algorithm);
    std::vector<uint8_t> out(digest.size());
    for (int round = 0; round < 2; ++round) {
      digest.hash({abc}, out);
      EXPECT_EQ(out, hex(c.abc_hash));
      digest.hash({}, out);
      EXPECT_EQ(out, hex(c.empty_hash));
      digest.hash({a, {}, bc}, out);
      EXPECT_EQ(out, hex(c.abc_hash));
    }
  }
}

}  // namespace
}  // namespace vers::engine::crypto
