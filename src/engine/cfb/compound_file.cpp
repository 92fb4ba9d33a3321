/*
 * Reads a compound file container. It checks the 512-byte header, builds the FAT from the header's
 * DIFAT and the chain of DIFAT sectors that continues it, reads the directory entries and collects
 * the entries reachable under the root. A stream is found by case-insensitive ASCII name and read
 * through its sector chain. Streams of 4096 bytes or more come from regular sectors. Smaller ones
 * come from 64-byte mini sectors in the mini stream, which is read together with the mini FAT
 * once, on first need. Every chain walk and sector read is checked against the file's extent and
 * against loops, and any inconsistency throws EngineError through damaged, naming the file.
 */
#include "engine/cfb/compound_file.h"

#include <algorithm>
#include <cstring>

#include "engine/cfb/little_endian.h"
#include "engine/error.h"

namespace vers::engine::cfb {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
// Sector ids above this one are special markers, such as end of chain or free, never sectors.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
// The header itself holds the ids of the first 109 FAT sectors.
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kEntrySize = 128;
constexpr size_t kMiniSectorSize = 64;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint64_t kMiniStreamCutoff = 4096;  // smaller streams live in the mini stream

// Matches only when every unit of the entry name is ASCII and equal apart from case, so "Workbook"
// matches "WORKBOOK".
bool same_name(const std::u16string& entry_name, std::string_view ascii) {
  if (entry_name.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    const char16_t u = entry_name[i];
    if (u >= 0x80) return false;
    auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(u) != lower(static_cast<unsigned char>(ascii[i]))) return false;
  }
  return true;
}

std::string ascii_name(const std::u16string& name) {
  std::string out;
  // Builds names for error messages only; any non-ASCII unit shows as '?'.
  for (char16_t u : name) out += u < 0x80 ? static_cast<char>(u) : '?';
  return out;
}

}  // namespace

bool has_signature(std::span<const uint8_t> file) {
  return file.size() >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, file.data());
}

CompoundFile::CompoundFile(const io::File& file) : file_(file), display_name_(file.name()) {
  if (file_.size() < kHeaderSize) damaged("файл обрезан внутри заголовка");
  header_ = file_.read(0, kHeaderSize);
  if (!has_signature(header_)) damaged("нет подписи составного файла");
  const uint8_t* h = header_.data();
  // The sector shift is the base-2 exponent of the sector size: 9 gives 512-byte sectors and 12
  // gives 4096-byte ones.
  sector_shift_ = read_u16(h + 0x1E);
  // Also checks the byte-order mark 0xFFFE at 0x1C and a mini sector shift of 6, which means
  // 64-byte mini sectors.
  if (read_u16(h + 0x1C) != 0xFFFE || (sector_shift_ != 9 && sector_shift_ != 12) || read_u16(h + 0x20) != 6)
    damaged("неверный заголовок составного файла");
  sector_size_ = size_t{1} << sector_shift_;
  if (file_.size() < sector_size_) damaged("файл обрезан внутри заголовка");
  // A last sector cut short still counts: only the bytes a stream needs
  // from it must be there.
  sector_count_ = static_cast<size_t>((file_.size() - sector_size_ + sector_size_ - 1) / sector_size_);

  // The FAT must be built first, since the directory's own sectors are found through it.
  read_allocation_table();
  read_directory();
}

void CompoundFile::damaged(const std::string& what) const {
  throw EngineError(ErrorKind::Damaged, "Файл «" + display_name_ + "» повреждён: " + what);
}

// A whole sector; damaged when the file does not hold all of it.
std::vector<uint8_t> CompoundFile::read_sector(uint32_t sector) const {
  // Sector n starts at (n + 1) * sector_size, because the header takes the first sector's place:
  // with 512-byte sectors, sector 3 is at 2048.
  const uint64_t at = (uint64_t{sector} + 1) * sector_size_;
  if (sector >= sector_count_ || at + sector_size_ > file_.size())
    damaged("сектор " + std::to_string(sector) + " лежит за концом файла");
  return file_.read(at, sector_size_);
}

// The FAT is spread over sectors listed in the header's DIFAT and in the
// chain of DIFAT sectors that continues it.
void CompoundFile::read_allocation_table() {
  const uint8_t* h = header_.data();
  const uint32_t fat_sectors = read_u32(h + 0x2C);
  // A zero count, or more FAT sectors than the file has, is rejected before anything is reserved.
  if (fat_sectors == 0 || fat_sectors > sector_count_) damaged("неверная длина таблицы размещения секторов");

  std::vector<uint32_t> fat_sector_ids;
  fat_sector_ids.reserve(fat_sectors);
  for (size_t i = 0; i < kHeaderDifatEntries && fat_sector_ids.size() < fat_sectors; ++i)
    fat_sector_ids.push_back(read_u32(h + 0x4C + 4 * i));

  // A 512-byte DIFAT sector holds 128 ids: 127 FAT sector ids and the link to the next DIFAT
  // sector.
  const size_t per_difat_sector = sector_size_ / 4 - 1;  // the last entry links on
  // Marks the DIFAT sectors visited, so a chain that comes back on itself fails instead of
  // looping.
  std::vector<bool> seen(sector_count_);
  uint32_t difat = read_u32(h + 0x44);
  while (fat_sector_ids.size() < fat_sectors) {
    if (difat == kEndOfChain || difat == kFreeSector) damaged("цепочка секторов DIFAT обрывается");
    if (difat >= sector_count_) damaged("сектор DIFAT " + std::to_string(difat) + " лежит за концом файла");
    if (seen[difat]) damaged("цепочка секторов DIFAT зациклена");
    seen[difat] = true;
    const std::vector<uint8_t> sector = read_sector(difat);
    const uint8_t* p = sector.data();
    for (size_t i = 0; i < per_difat_sector && fat_sector_ids.size() < fat_sectors; ++i)
      fat_sector_ids.push_back(read_u32(p + 4 * i));
    difat = read_u32(p + 4 * per_difat_sector);
  }

  const size_t per_sector = sector_size_ / 4;
  // The FAT has one entry per sector id: two 512-byte FAT sectors give 256 entries.
  fat_.resize(fat_sector_ids.size() * per_sector);
  for (size_t i = 0; i < fat_sector_ids.size(); ++i) {
    const std::vector<uint8_t> sector = read_sector(fat_sector_ids[i]);
    const uint8_t* p = sector.data();
    for (size_t j = 0; j < per_sector; ++j) fat_[i * per_sector + j] = read_u32(p + 4 * j);
  }
}

// Walks a chain of sectors (or mini sectors) through its allocation table.
// units_wanted is how many the owner's size needs; with SIZE_MAX the chain
// runs to its end. Every step is checked, so a damaged chain fails instead
// of looping or reading past the end.
std::vector<uint32_t> CompoundFile::follow_chain(const std::vector<uint32_t>& table, uint32_t start,
                                                 size_t unit_count, size_t units_wanted,
                                                 const std::string& owner) const {
  std::vector<uint32_t> chain;
  if (units_wanted != SIZE_MAX) chain.reserve(units_wanted);
  // seen is indexed only after s has been checked against unit_count.
  std::vector<bool> seen(unit_count);
  uint32_t s = start;
  while (chain.size() < units_wanted) {
    // With SIZE_MAX, end of chain ends the walk normally; with a bounded count, meeting it early
    // means the owner is longer than its chain.
    if (s == kEndOfChain && units_wanted == SIZE_MAX) break;
    if (s == kEndOfChain || s == kFreeSector) damaged(owner + " длиннее своей цепочки секторов");
    // Special values other than end of chain and free are rejected as a damaged chain.
    if (s > kMaxRegularSector) damaged("цепочка секторов (" + owner + ") повреждена");
    // Checked against both the unit count and the table, since either one may be the shorter.
    if (s >= unit_count || s >= table.size())
      damaged("сектор " + std::to_string(s) + " (" + owner + ") лежит за концом файла");
    if (seen[s]) damaged("цепочка секторов (" + owner + ") зациклена");
    seen[s] = true;
    chain.push_back(s);
    s = table[s];
  }
  return chain;
}

void CompoundFile::read_directory() {
  const uint32_t first = read_u32(header_.data() + 0x30);
  // The directory has no recorded size, so its chain is followed to its end.
  const std::vector<uint32_t> chain = follow_chain(fat_, first, sector_count_, SIZE_MAX, "каталог");
  const size_t per_sector = sector_size_ / kEntrySize;
  entries_.reserve(chain.size() * per_sector);
  for (uint32_t s : chain) {
    const std::vector<uint8_t> sector = read_sector(s);
    for (size_t k = 0; k < per_sector; ++k) {
      const uint8_t* e = sector.data() + k * kEntrySize;
      Entry entry;
      // The length field counts bytes including the terminating null and is capped at 32 units;
      // the loop drops the last unit. A length of 18 gives 9 units and an 8-character name.
      const size_t name_units = std::min<size_t>(read_u16(e + 0x40) / 2, 32);
      for (size_t i = 0; i + 1 < name_units; ++i) entry.name += static_cast<char16_t>(read_u16(e + 2 * i));
      entry.type = e[0x42];
      entry.left = read_u32(e + 0x44);
      entry.right = read_u32(e + 0x48);
      entry.child = read_u32(e + 0x4C);
      entry.start = read_u32(e + 0x74);
      // Files of version 3 may leave junk in the size's upper half.
      entry.size = sector_shift_ == 9 ? read_u32(e + 0x78) : read_u64(e + 0x78);
      entries_.push_back(std::move(entry));
    }
  }
  // Entry 0 must be the root (type 5), since both the child walk and the mini stream start from
  // it.
  if (entries_.empty() || entries_[0].type != 5) damaged("нет корневого каталога");

  // The root's children form a tree through left and right links; walk it
  // with an explicit stack, visiting every entry at most once.
  std::vector<bool> seen(entries_.size());
  std::vector<uint32_t> stack{entries_[0].child};
  while (!stack.empty()) {
    const uint32_t i = stack.back();
    stack.pop_back();
    // Skips no-entry links, links out of range and entries already visited, so bad links can
    // neither loop nor index past the directory.
    if (i == kNoEntry || i >= entries_.size() || seen[i]) continue;
    seen[i] = true;
    root_children_.push_back(i);
    stack.push_back(entries_[i].left);
    stack.push_back(entries_[i].right);
  }
}

const CompoundFile::Entry* CompoundFile::find_root_child(std::string_view name) const {
  for (uint32_t i : root_children_)
    if (entries_[i].type == 2 && same_name(entries_[i].name, name)) return &entries_[i];
  return nullptr;
}

bool CompoundFile::has_stream(std::string_view name) const { return find_root_child(name) != nullptr; }

std::optional<StreamBytes> CompoundFile::open_stream(std::string_view name) { return read_stream(name, nullptr); }

std::optional<StreamBytes> CompoundFile::open_stream(std::string_view name, io::File&& file) {
  return read_stream(name, &file);
}

std::optional<StreamBytes> CompoundFile::read_stream(std::string_view name, io::File* file) {
  const Entry* entry = find_root_child(name);
  if (!entry) return std::nullopt;
  const std::string owner = "поток «" + ascii_name(entry->name) + "»";
  // Below 4096 bytes the stream is copied out of the mini stream; the file argument is not used
  // there.
  if (entry->size < kMiniStreamCutoff) {
    read_mini_stream();
    return read_mini(entry->start, entry->size, owner);
  }
  return read_regular(entry->start, entry->size, owner, file);
}

// The pieces of the file a stream of size bytes over chain lies in: one for
// each run of consecutive sectors. Every sector must hold the bytes the
// stream takes from it.
std::vector<FilePiece> CompoundFile::pieces_of(const std::vector<uint32_t>& chain, uint64_t size,
                                               const std::string& owner) const {
  std::vector<FilePiece> pieces;
  // Groups runs of consecutive sectors: with 512-byte sectors, a chain 5,6,7,10 for a stream of
  // 1700 bytes gives a piece at 3072 of 1536 bytes and a piece at 5632 of 164 bytes.
  for (size_t i = 0; i < chain.size();) {
    size_t end = i + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) ++end;
    const uint64_t offset = (uint64_t{chain[i]} + 1) * sector_size_;
    // The last piece is cut to the bytes the stream still needs, which is where 164 = 1700 - 3 *
    // 512 comes from.
    const size_t length = static_cast<size_t>(std::min<uint64_t>((end - i) * sector_size_, size - uint64_t{i} * sector_size_));
    // Only the bytes the stream takes must lie in the file, so a last sector cut short is
    // accepted.
    if (offset + length > file_.size())
      damaged("сектор " + std::to_string(chain[end - 1]) + " (" + owner + ") лежит за концом файла");
    pieces.push_back({offset, length});
    i = end;
  }
  return pieces;
}

StreamBytes CompoundFile::read_regular(uint32_t start, uint64_t size, const std::string& owner, io::File* file) const {
  // Rejects a size the file's sectors cannot hold before anything is allocated for it.
  if (size > uint64_t{sector_count_} * sector_size_) damaged(owner + " длиннее самого файла");
  // Rounds up: 1700 bytes over 512-byte sectors needs 4 sectors.
  const size_t wanted = static_cast<size_t>((size + sector_size_ - 1) / sector_size_);
  const std::vector<uint32_t> chain = follow_chain(fat_, start, sector_count_, wanted, owner);
  std::vector<FilePiece> pieces = pieces_of(chain, size, owner);
  // With a file handed over, StreamBytes reads the pieces later, as they are asked for; otherwise
  // they are read here in full.
  if (file) return StreamBytes(std::move(*file), std::move(pieces));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t at = 0;
  for (const FilePiece& piece : pieces) {
    file_.read(piece.offset, std::span<uint8_t>(bytes.data() + at, piece.length));
    at += piece.length;
  }
  return StreamBytes(std::move(bytes));
}

// Small streams live in 64-byte mini sectors inside the mini stream, which
// is the root entry's own stream, chained by the mini FAT.
void CompoundFile::read_mini_stream() {
  // Read once; later small streams reuse the copy and mini_fat_.
  if (mini_stream_) return;
  const Entry& root = entries_[0];
  // The mini stream is the root entry's stream and is always read through the regular FAT.
  const StreamBytes mini = read_regular(root.start, root.size, "мини-поток");
  mini_stream_.emplace(mini.bytes().begin(), mini.bytes().end());
  const uint32_t first_mini_fat = read_u32(header_.data() + 0x3C);
  // No mini FAT: mini_fat_ stays empty, so any chain into it fails in follow_chain as lying beyond
  // the table.
  if (first_mini_fat == kEndOfChain || first_mini_fat == kFreeSector) return;
  const std::vector<uint32_t> chain = follow_chain(fat_, first_mini_fat, sector_count_, SIZE_MAX, "мини-таблица");
  const size_t per_sector = sector_size_ / 4;
  mini_fat_.reserve(chain.size() * per_sector);
  for (uint32_t s : chain) {
    const std::vector<uint8_t> sector = read_sector(s);
    for (size_t j = 0; j < per_sector; ++j) mini_fat_.push_back(read_u32(sector.data() + 4 * j));
  }
}

StreamBytes CompoundFile::read_mini(uint32_t start, uint64_t size, const std::string& owner) const {
  const std::span<const uint8_t> mini = *mini_stream_;
  // Counts mini sectors rounding up, so a partial last one still counts.
  const size_t mini_count = (mini.size() + kMiniSectorSize - 1) / kMiniSectorSize;
  if (size > uint64_t{mini_count} * kMiniSectorSize) damaged(owner + " длиннее мини-потока");
  const size_t wanted = static_cast<size_t>((size + kMiniSectorSize - 1) / kMiniSectorSize);
  const std::vector<uint32_t> chain = follow_chain(mini_fat_, start, mini_count, wanted, owner);
  std::vector<uint8_t> copy(static_cast<size_t>(size));
  for (size_t i = 0; i < chain.size(); ++i) {
    // The last mini sector is cut short: a 100-byte stream takes 64 bytes, then 36.
    const size_t take = std::min<uint64_t>(kMiniSectorSize, size - uint64_t{i} * kMiniSectorSize);
    const size_t from = size_t{chain[i]} * kMiniSectorSize;
    // Needed because the mini stream's last mini sector may be partial.
    if (from + take > mini.size()) damaged(owner + " выходит за конец мини-потока");
    std::memcpy(copy.data() + i * kMiniSectorSize, mini.data() + from, take);
  }
  return StreamBytes(std::move(copy));
}

}  // namespace vers::engine::cfb
