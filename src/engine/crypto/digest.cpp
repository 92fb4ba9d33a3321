/*
 * Computes MD5 or SHA-1 hashes with libmd. Digest feeds each part to one context in order, and md5
 * and sha1 hash a single span into a fixed array.
 */
#include "engine/crypto/digest.h"

#include <md5.h>
#include <sha1.h>

#include <algorithm>

namespace vers::engine::crypto {

void Digest::hash(std::initializer_list<std::span<const uint8_t>> parts, std::span<uint8_t> out) const {
  // Sized for SHA-1, the longer of the two hashes, so it holds either.
  uint8_t hashed[SHA1_DIGEST_LENGTH];
  if (algorithm_ == Algorithm::Md5) {
    MD5_CTX context;
    MD5Init(&context);
    for (const std::span<const uint8_t> part : parts) MD5Update(&context, part.data(), part.size());
    MD5Final(hashed, &context);
  } else {
    SHA1_CTX context;
    SHA1Init(&context);
    for (const std::span<const uint8_t> part : parts) SHA1Update(&context, part.data(), part.size());
    SHA1Final(hashed, &context);
  }
  // Copies no more than out holds, so a shorter out gets the hash's first bytes.
  std::copy_n(hashed, std::min(size(), out.size()), out.begin());
}

Md5Digest md5(std::span<const uint8_t> data) {
  Md5Digest out{};
  Digest(Digest::Algorithm::Md5).hash({data}, out);
  return out;
}

Sha1Digest sha1(std::span<const uint8_t> data) {
  Sha1Digest out{};
  Digest(Digest::Algorithm::Sha1).hash({data}, out);
  return out;
}

}  // namespace vers::engine::crypto
