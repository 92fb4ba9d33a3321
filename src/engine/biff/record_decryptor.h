// Decryption of an encrypted BIFF workbook stream with the default password,
// the one spreadsheet applications encrypt with when the user gave none (they
// save a workbook whose structure is protected so). The program never asks
// for a password: a workbook under any other one stays closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/biff/biff_version.h"
#include "engine/crypto/rc4_key.h"

namespace vers::engine::biff {

// What turns the encrypted records of a workbook stream back into plain
// bytes, whatever the method of encryption.
class RecordDecryptor {
 public:
  virtual ~RecordDecryptor() = default;

  // Decrypts the records that start at from, a record's header, up to the
  // offset to, from in into out, which are of one size and may be the same
  // bytes. Record headers are read from in, and out's bytes at and past to
  // are left alone, so that ranges that do not overlap are never decrypted
  // twice. The bytes that stay in the clear (see EncryptedSpans) are copied
  // as they are. A record cut short by the end of the stream is decrypted
  // as far as it goes; the record reader reports the damage.
  virtual void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) = 0;
};

// RC4 (1.1 or CryptoAPI): the key stream starts anew, with a key of its
// own, at every 1024-byte block of the stream, and runs on over the bytes
// left in the clear.
std::unique_ptr<RecordDecryptor> rc4_record_decryptor(crypto::Rc4KeyDerivation keys);

// The decryptor that the FILEPASS record whose header starts at
// filepass_offset describes; records_start is set to where the records
// after it begin. BIFF5 knows only XOR obfuscation; BIFF8 also RC4 and RC4
// CryptoAPI. Throws EngineError naming book when the default password does
// not open the workbook, when its method of encryption is unknown, or when
// FILEPASS is damaged.
std::unique_ptr<RecordDecryptor> open_filepass(std::span<const uint8_t> stream, size_t filepass_offset,
                                               BiffVersion version, const std::string& book, size_t& records_start);

// Decrypts, in place, every record of the workbook stream after its FILEPASS
// record. Record headers, and the records and fields that are never
// encrypted, are left as they are, so the stream then parses as if it had
// never been encrypted. Throws EngineError as open_filepass does.
void decrypt_workbook_stream(std::span<uint8_t> stream, size_t filepass_offset, BiffVersion version,
                             const std::string& book);

}  // namespace vers::engine::biff
