// The message digests that password-based key derivation needs, computed by
// libmd, the small message-digest library that Debian's own package tools
// are built on. It is linked from its static archive: a process pays nothing
// to load it, where loading a general cryptographic library and starting its
// algorithm providers cost each process about as much as decrypting a large
// form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vers::engine::crypto {

using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;

Md5Digest md5(std::span<const uint8_t> data);
Sha1Digest sha1(std::span<const uint8_t> data);

// One hash function, hashing again and again: every 1024-byte block of an
// encrypted stream has a hashed key.
class Digest {
 public:
  enum class Algorithm { Md5, Sha1 };

  explicit Digest(Algorithm algorithm) : algorithm_(algorithm) {}

  // Bytes of a hash: 16 for MD5, 20 for SHA-1.
  size_t size() const { return algorithm_ == Algorithm::Md5 ? 16 : 20; }

  // Hashes the parts, one after the other, into out, which holds at least
  // size() bytes.
  void hash(std::initializer_list<std::span<const uint8_t>> parts, std::span<uint8_t> out) const;

 private:
  Algorithm algorithm_;
};

}  // namespace vers::engine::crypto
