// Feeds arbitrary bytes to the reader of encrypted .xls workbooks. The
// bytes are a BIFF8 workbook in the clear (a compound file, or a bare
// workbook stream), which the target encrypts as spreadsheet applications
// do when they save under the default password: a FILEPASS record after
// the BOF, and every record after it encrypted. RC4 is its own inverse, so
// the engine's own decryption, run over the plain records, encrypts them.
// Each input is encrypted both ways: RC4 as LibreOffice writes it, and RC4
// CryptoAPI. The fuzzer's changes so reach the records behind the
// decryption, where changes to encrypted bytes would be noise; its seeds
// are the plain .xls fixtures.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/biff/biff_version.h"
#include "engine/biff/record_decryptor.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/little_endian.h"
#include "engine/error.h"
#include "engine/io/file.h"
#include "walk_workbook.h"

namespace {

using vers::engine::EngineError;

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

// The workbook stream of a compound file, or the bytes themselves when they
// are no compound file.
std::optional<std::vector<uint8_t>> workbook_stream(std::vector<uint8_t> bytes) {
  if (!vers::engine::cfb::has_signature(bytes)) return bytes;
  try {
    const vers::engine::io::File file(std::move(bytes), "fuzz.xls");
    vers::engine::cfb::CompoundFile container(file);
    if (auto stream = container.open_stream("Workbook")) return std::vector<uint8_t>(stream->bytes().begin(), stream->bytes().end());
  } catch (const EngineError&) {
  }
  return std::nullopt;
}

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// The plain stream with a FILEPASS record after its BOF, its records after
// that encrypted; nothing when it does not begin with a BOF.
std::optional<std::vector<uint8_t>> encrypted(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& filepass) {
  using vers::engine::read_u16;
  using vers::engine::read_u32;
  if (plain.size() < 4 || read_u16(plain.data()) != kBof) return std::nullopt;
  const size_t bof_end = 4 + size_t(read_u16(plain.data() + 2));
  if (bof_end > plain.size()) return std::nullopt;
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
  try {
    vers::engine::biff::decrypt_workbook_stream(stream, bof_end, vers::engine::biff::BiffVersion::Biff8, "fuzz.xls");
  } catch (const EngineError&) {
    return std::nullopt;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto plain = workbook_stream(std::vector<uint8_t>(data, data + size));
  if (!plain) return 0;
  for (const std::vector<uint8_t>* filepass : {&kRc4FilePass, &kCryptoApiFilePass}) {
    if (auto stream = encrypted(*plain, *filepass)) fuzz_walk::open_and_walk(std::move(*stream));
  }
  return 0;
}
