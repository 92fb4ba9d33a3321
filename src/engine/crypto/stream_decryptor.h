// What turns the encrypted records of a workbook stream back into plain
// bytes, whatever the method of encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vers::engine::crypto {

class StreamDecryptor {
 public:
  virtual ~StreamDecryptor() = default;

  // Decrypts the records that start at from, a record's header, up to the
  // offset to, from in into out, which are of one size and may be the same
  // bytes. Record headers are read from in, and out's bytes at and past to
  // are left alone, so that ranges that do not overlap are never decrypted
  // twice. The bytes that stay in the clear (see EncryptedSpans) are copied
  // as they are. A record cut short by the end of the stream is decrypted
  // as far as it goes; the record reader reports the damage.
  virtual void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) = 0;

  // The bytes [from, to) are to be decrypted soon, likely in that order: a
  // decryptor may start on what they need, on another core.
  virtual void expect(size_t /*from*/, size_t /*to*/) {}
};

}  // namespace vers::engine::crypto
