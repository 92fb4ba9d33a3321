// Feeds arbitrary bytes to the reader of encrypted .xls workbooks. The
// bytes are a workbook in the clear (a compound file, or a bare workbook
// stream), which the target encrypts as spreadsheet applications do when
// they save under the default password: a FILEPASS record after the BOF,
// and every record after it encrypted. Each input is encrypted every way
// its BIFF version knows: BIFF8 with RC4 as LibreOffice writes it, RC4
// CryptoAPI and XOR obfuscation, BIFF5 with XOR obfuscation. RC4 is its
// own inverse, so the engine's own decryption, run over the plain records,
// encrypts them; XOR obfuscation is done here. The fuzzer's changes so
// reach the records behind the decryption, where changes to encrypted
// bytes would be noise; its seeds are the plain .xls fixtures.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/biff/biff_version.h"
#include "engine/biff/encrypted_spans.h"
#include "engine/biff/record_decryptor.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/little_endian.h"
#include "engine/crypto/xor_obfuscation.h"
#include "engine/error.h"
#include "engine/io/file.h"
#include "walk_workbook.h"

namespace {

using vers::engine::EngineError;
using vers::engine::biff::BiffVersion;

// How the records after FILEPASS are encrypted.
enum class Method { Rc4, CryptoApi, Xor };

constexpr char kDefaultPassword[] = "VelvetSweatshop";

// The FILEPASS records' data of two fixtures encrypted under the default
// password: tests/fixtures/crypt_locked.xls (RC4, LibreOffice) and
// crypt_poi_cryptoapi.xls (RC4 CryptoAPI).
const std::vector<uint8_t> kRc4FilePass = {
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x12, 0x7a, 0x1f, 0x30, 0x41, 0xec, 0x48, 0x80, 0x06, 0x6c, 0xbe, 0x62,
    0x60, 0xee, 0xb1, 0x25, 0x71, 0x41, 0x14, 0x78, 0xc1, 0x44, 0x8f, 0x18, 0x5a, 0xd8, 0x84, 0x19, 0x33, 0x9e,
    0xa8, 0x30, 0x44, 0x5e, 0x7c, 0xfd, 0xce, 0xae, 0xdd, 0xe7, 0xc0, 0xd5, 0xf0, 0x7e, 0x3f, 0x15, 0x33, 0x30};
const std::vector<uint8_t> kCryptoApiFilePass = {
    0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x76, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0x04, 0x80, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4d, 0x00, 0x69, 0x00, 0x63, 0x00, 0x72, 0x00,
    0x6f, 0x00, 0x73, 0x00, 0x6f, 0x00, 0x66, 0x00, 0x74, 0x00, 0x20, 0x00, 0x42, 0x00, 0x61, 0x00, 0x73, 0x00,
    0x65, 0x00, 0x20, 0x00, 0x43, 0x00, 0x72, 0x00, 0x79, 0x00, 0x70, 0x00, 0x74, 0x00, 0x6f, 0x00, 0x67, 0x00,
    0x72, 0x00, 0x61, 0x00, 0x70, 0x00, 0x68, 0x00, 0x69, 0x00, 0x63, 0x00, 0x20, 0x00, 0x50, 0x00, 0x72, 0x00,
    0x6f, 0x00, 0x76, 0x00, 0x69, 0x00, 0x64, 0x00, 0x65, 0x00, 0x72, 0x00, 0x20, 0x00, 0x76, 0x00, 0x31, 0x00,
    0x2e, 0x00, 0x30, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xad, 0x75, 0x59, 0xd4, 0xb8, 0x84, 0xd9, 0xfc,
    0x61, 0xda, 0xe5, 0xb1, 0xc7, 0xea, 0x2c, 0xbd, 0xf0, 0xcf, 0xbf, 0x28, 0x28, 0x78, 0x18, 0x56, 0x56, 0x17,
    0xc2, 0x15, 0xa9, 0xf9, 0xa7, 0xde, 0x14, 0x00, 0x00, 0x00, 0x09, 0x11, 0xfd, 0xeb, 0x76, 0x5a, 0xb5, 0x6b,
    0xb6, 0x99, 0xeb, 0xf1, 0xf5, 0xa1, 0xbc, 0x1a, 0xe7, 0xd6, 0xb5, 0x0a};

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kBoundSheet = 0x0085;

// The workbook stream of a compound file ("Workbook", or BIFF5's "Book"),
// or the bytes themselves when they are no compound file.
std::optional<std::vector<uint8_t>> workbook_stream(std::vector<uint8_t> bytes) {
  if (!vers::engine::cfb::has_signature(bytes)) return bytes;
  try {
    const vers::engine::io::File file(std::move(bytes), "fuzz.xls");
    vers::engine::cfb::CompoundFile container(file);
    for (const char* name : {"Workbook", "Book"})
      if (auto stream = container.open_stream(name)) return std::vector<uint8_t>(stream->bytes().begin(), stream->bytes().end());
  } catch (const EngineError&) {
  }
  return std::nullopt;
}

// The FILEPASS record's data for the method: XOR's key and verifier of
// the default password (after the method's number in BIFF8).
std::vector<uint8_t> filepass_of(Method method, BiffVersion version) {
  if (method == Method::Rc4) return kRc4FilePass;
  if (method == Method::CryptoApi) return kCryptoApiFilePass;
  std::vector<uint8_t> data;
  if (version == BiffVersion::Biff8) data = {0, 0};
  for (const uint16_t value : {vers::engine::crypto::xor_obfuscation_key(kDefaultPassword),
                               vers::engine::crypto::xor_password_verifier(kDefaultPassword)}) {
    data.push_back(uint8_t(value));
    data.push_back(uint8_t(value >> 8));
  }
  return data;
}

// Obfuscates, in place, the encrypted bytes of the records from from on:
// rotated left by 5 bits, then XORed with the array, as the engine's
// decryption undoes it (a byte's place in the array is its stream offset
// plus the length of its record's data).
void xor_obfuscate(std::vector<uint8_t>& stream, size_t from) {
  const auto array = vers::engine::crypto::xor_obfuscation_array(kDefaultPassword);
  vers::engine::biff::EncryptedSpans records(stream, from, stream.size());
  vers::engine::biff::RecordSpan record;
  while (records.next(record)) {
    size_t index = (record.encrypted + record.size) % array.size();
    for (size_t at = record.encrypted; at < record.end; ++at) {
      const uint8_t rotated = uint8_t((stream[at] << 5) | (stream[at] >> 3));
      stream[at] = rotated ^ array[index];
      index = (index + 1) % array.size();
    }
  }
}

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// The BIFF version of a stream that begins with a BOF.
std::optional<BiffVersion> version_of(const std::vector<uint8_t>& plain) {
  using vers::engine::read_u16;
  if (plain.size() < 6 || read_u16(plain.data()) != kBof || 4 + size_t(read_u16(plain.data() + 2)) > plain.size())
    return std::nullopt;
  return read_u16(plain.data() + 4) == 0x0500 ? BiffVersion::Biff5 : BiffVersion::Biff8;
}

// The plain stream with a FILEPASS record after its BOF, its records after
// that encrypted by the method.
std::optional<std::vector<uint8_t>> encrypted(const std::vector<uint8_t>& plain, BiffVersion version, Method method) {
  using vers::engine::read_u16;
  using vers::engine::read_u32;
  const std::vector<uint8_t> filepass = filepass_of(method, version);
  const size_t bof_end = 4 + size_t(read_u16(plain.data() + 2));
  const size_t inserted = 4 + filepass.size();

  std::vector<uint8_t> stream(plain.begin(), plain.begin() + ptrdiff_t(bof_end));
  put_u16(stream, kFilePass);
  put_u16(stream, uint16_t(filepass.size()));
  stream.insert(stream.end(), filepass.begin(), filepass.end());
  stream.insert(stream.end(), plain.begin() + ptrdiff_t(bof_end), plain.end());
  // The sheets' offsets in the globals move by the record put in.
  for (size_t at = bof_end + inserted; stream.size() - at >= 4;) {
    const uint16_t type = read_u16(stream.data() + at);
    const size_t length = read_u16(stream.data() + at + 2);
    if (type == kEof || stream.size() - at - 4 < length) break;
    if (type == kBoundSheet && length >= 4) {
      const uint32_t offset = read_u32(stream.data() + at + 4) + uint32_t(inserted);
      for (int i = 0; i < 4; ++i) stream[at + 4 + size_t(i)] = uint8_t(offset >> (8 * i));
    }
    at += 4 + length;
  }
  if (method == Method::Xor) {
    xor_obfuscate(stream, bof_end + inserted);
    return stream;
  }
  try {
    vers::engine::biff::decrypt_workbook_stream(stream, bof_end, version, "fuzz.xls");
  } catch (const EngineError&) {
    return std::nullopt;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto plain = workbook_stream(std::vector<uint8_t>(data, data + size));
  const auto version = plain ? version_of(*plain) : std::nullopt;
  if (!version) return 0;
  for (const Method method : {Method::Rc4, Method::CryptoApi, Method::Xor}) {
    if (*version == BiffVersion::Biff5 && method != Method::Xor) continue;  // BIFF5 knows only XOR
    if (auto stream = encrypted(*plain, *version, method)) fuzz_walk::open_and_walk(std::move(*stream));
  }
  return 0;
}
