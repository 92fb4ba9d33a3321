/*
 * Reads a workbook stream's FILEPASS record, picks the decryption method it names, checks the
 * default password against its verifier, and can then decrypt the stream in place. open_filepass
 * checks the record header and wraps the record's data in FilePass, whose reads throw a damage
 * error when out of range. decryptor_for chooses by BIFF version and method fields among
 * xor_decryptor, rc4_decryptor and cryptoapi_decryptor, each throwing a password error when the
 * verifier does not match. decrypt_workbook_stream runs the resulting decryptor over every byte
 * after FILEPASS.
 */
#include "engine/biff/record_decryptor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/biff/encrypted_spans.h"
#include "engine/biff/messages.h"
#include "engine/biff/record_types.h"
#include "engine/cfb/little_endian.h"
#include "engine/crypto/rc4_key.h"
#include "engine/crypto/xor_obfuscation.h"

namespace vers::engine::biff {

namespace {

using crypto::Rc4KeyDerivation;
using crypto::xor_deobfuscate;
using crypto::xor_obfuscation_array;
using crypto::xor_password_verifier;

// The password that applications encrypt with when the user gave none.
constexpr char16_t kDefaultPassword[] = u"VelvetSweatshop";
constexpr char kDefaultPasswordBytes[] = "VelvetSweatshop";

// A record header is a 2-byte type and a 2-byte data length.
constexpr size_t kHeaderSize = 4;

// The FILEPASS record's data, read with bounds checks.
class FilePass {
 public:
  FilePass(std::span<const uint8_t> data, size_t offset, const std::string& book)
      : data_(data), offset_(offset), book_(book) {}

  uint16_t u16(size_t at) const { return read_u16(take(at, 2).data()); }
  uint32_t u32(size_t at) const { return read_u32(take(at, 4).data()); }
  // Comparing count against the bytes left after at avoids overflow in at + count: with 10 bytes,
  // at 8 and count 4, 4 > 2 and truncated throws.
  std::span<const uint8_t> take(size_t at, size_t count) const {
    if (at > data_.size() || count > data_.size() - at) truncated();
    return data_.subspan(at, count);
  }

  [[noreturn]] void truncated() const {
    throw_damaged(book_, describe_record(record::kFilePass, offset_) + " обрезана");
  }
  [[noreturn]] void not_opened() const { throw_password_protected(book_); }

 private:
  std::span<const uint8_t> data_;
  size_t offset_;
  // Held by reference, so a FilePass must not outlive the string it was given.
  const std::string& book_;
};

// XOR obfuscation: a byte's place in the array is its stream offset plus the
// length of its record's data, modulo 16.
class XorDecryptor : public RecordDecryptor {
 public:
  explicit XorDecryptor(std::array<uint8_t, 16> array) : array_(array) {}

  void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) override {
    to = std::min({to, in.size(), out.size()});
    if (from >= to) return;
    if (out.data() != in.data()) std::copy(in.begin() + from, in.begin() + to, out.begin() + from);
    EncryptedSpans records(in, from, to);
    RecordSpan record;
    while (records.next(record)) {
      // With encrypted at 100 and size 20, index starts at 120 % 16 = 8 and steps by one per byte,
      // wrapping at 16; bytes at and past to are left alone.
      size_t index = (record.encrypted + record.size) % array_.size();
      for (size_t at = record.encrypted; at < std::min(record.end, to); ++at) {
        out[at] = xor_deobfuscate(out[at], array_[index]);
        index = (index + 1) % array_.size();
      }
    }
  }

 private:
  std::array<uint8_t, 16> array_;
};

std::unique_ptr<RecordDecryptor> xor_decryptor(const FilePass& pass, uint16_t verifier) {
  if (verifier != xor_password_verifier(kDefaultPasswordBytes)) pass.not_opened();
  return std::make_unique<XorDecryptor>(xor_obfuscation_array(kDefaultPasswordBytes));
}

// RC4, version 1.1: salt, verifier and verifier hash, 16 bytes each.
std::unique_ptr<RecordDecryptor> rc4_decryptor(const FilePass& pass, size_t at) {
  // Salt at at, verifier at at + 16, verifier hash at at + 32; take throws a damage error when
  // fewer than 48 bytes follow at.
  Rc4KeyDerivation keys = Rc4KeyDerivation::standard(kDefaultPassword, pass.take(at, 16));
  if (!keys.verifies(pass.take(at + 16, 16), pass.take(at + 32, 16))) pass.not_opened();
  return rc4_record_decryptor(std::move(keys));
}

// RC4 CryptoAPI: flags, the encryption header's size, the header (flags,
// extra size, cipher, hash, key size, ...), then the verifier (salt size,
// salt, verifier, hash size, verifier hash).
std::unique_ptr<RecordDecryptor> cryptoapi_decryptor(const FilePass& pass, size_t at) {
  constexpr uint32_t kCipherRc4 = 0x6801;
  constexpr uint32_t kHashSha1 = 0x8004;
  constexpr uint32_t kSha1Size = 20;
  constexpr size_t kVerifierSize = 16;
  // The header's size follows 4 bytes of flags; the header itself starts at at + 8.
  const uint32_t header_size = pass.u32(at + 4);
  const size_t header = at + 8;
  const uint32_t cipher = pass.u32(header + 8);  // 0: the provider's default, RC4
  const uint32_t hash = pass.u32(header + 12);   // 0: SHA-1
  uint32_t key_bits = pass.u32(header + 16);
  // A key size of 0 is taken as 40 bits.
  if (key_bits == 0) key_bits = 40;
  // Only RC4 with SHA-1 and a key of 40 to 128 bits in whole bytes is accepted: 56 passes, 60 does
  // not.
  if ((cipher != kCipherRc4 && cipher != 0) || (hash != kHashSha1 && hash != 0) || key_bits < 40 || key_bits > 128 ||
      key_bits % 8 != 0) {
    pass.not_opened();
  }
  // The verifier is found by the header's stated size, not by the fields read from it.
  size_t at_verifier = header + header_size;
  const uint32_t salt_size = pass.u32(at_verifier);
  const std::span<const uint8_t> salt = pass.take(at_verifier + 4, salt_size);
  at_verifier += 4 + salt_size;
  const std::span<const uint8_t> verifier = pass.take(at_verifier, kVerifierSize);
  const uint32_t hash_size = pass.u32(at_verifier + kVerifierSize);
  // The verifier hash must be exactly SHA-1's 20 bytes.
  if (hash_size != kSha1Size) pass.not_opened();
  const std::span<const uint8_t> verifier_hash = pass.take(at_verifier + kVerifierSize + 4, hash_size);

  Rc4KeyDerivation keys = Rc4KeyDerivation::cryptoapi(kDefaultPassword, salt, key_bits);
  if (!keys.verifies(verifier, verifier_hash)) pass.not_opened();
  return rc4_record_decryptor(std::move(keys));
}

// BIFF5's FILEPASS holds the XOR key and verifier alone; BIFF8's names the
// method first: 0 XOR, 1 RC4, whose version then tells RC4 1.1 from CryptoAPI.
std::unique_ptr<RecordDecryptor> decryptor_for(const FilePass& pass, BiffVersion version) {
  // BIFF5 holds the key at 0 and the verifier at 2.
  if (version == BiffVersion::Biff5) return xor_decryptor(pass, pass.u16(2));
  switch (pass.u16(0)) {
    case 0x0000:
      // BIFF8 XOR: method at 0, key at 2, verifier at 4.
      return xor_decryptor(pass, pass.u16(4));
    case 0x0001: {
      const uint16_t major = pass.u16(2);
      const uint16_t minor = pass.u16(4);
      if (major == 1 && minor == 1) return rc4_decryptor(pass, 6);
      // RC4 1.1 is major 1, minor 1; CryptoAPI is major 2 to 4 with minor 2; any other version
      // stays closed.
      if (major >= 2 && major <= 4 && minor == 2) return cryptoapi_decryptor(pass, 6);
      // not_opened never returns, so this case does not run on into default.
      pass.not_opened();
    }
    default:
      pass.not_opened();
  }
}

}  // namespace

std::unique_ptr<RecordDecryptor> open_filepass(std::span<const uint8_t> stream, size_t filepass_offset,
                                               BiffVersion version, const std::string& book, size_t& records_start) {
  // The offset is checked against the stream before subtracting, so the header-size test cannot
  // underflow.
  if (filepass_offset > stream.size() || stream.size() - filepass_offset < kHeaderSize ||
      read_u16(stream.data() + filepass_offset) != record::kFilePass) {
    throw_damaged(book, "запись FILEPASS не найдена по смещению " + std::to_string(filepass_offset));
  }
  const size_t pass_size = read_u16(stream.data() + filepass_offset + 2);
  const size_t pass_start = filepass_offset + kHeaderSize;
  // FilePass gets at most the bytes that remain, so its reads stay inside the stream; a stated
  // size past the end is reported right after, naming the record's offset.
  const FilePass pass(stream.subspan(pass_start, std::min(pass_size, stream.size() - pass_start)), filepass_offset,
                      book);
  if (pass_size > stream.size() - pass_start) pass.truncated();
  records_start = pass_start + pass_size;
  return decryptor_for(pass, version);
}

void decrypt_workbook_stream(std::span<uint8_t> stream, size_t filepass_offset, BiffVersion version,
                             const std::string& book) {
  size_t records_start = 0;
  const std::unique_ptr<RecordDecryptor> decryptor =
      open_filepass(stream, filepass_offset, version, book, records_start);
  // The same span is passed as in and out, so the stream is decrypted in place.
  decryptor->decrypt(stream, stream, records_start, stream.size());
}

}  // namespace vers::engine::biff
