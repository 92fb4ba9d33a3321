/*
 * Reads a zip archive's central directory through minizip, whose file calls are callbacks over a
 * FileCursor on the archive's io::File, and keeps each member's name and directory facts in
 * parallel vectors in directory order. open() checks the directory's claims for a member, has
 * minizip read its local header only to learn where the raw bytes begin, and hands those bytes to
 * a MemberInflater. The MemberStream around that inflater checks the inflated count against the
 * member's bound as bytes arrive.
 */
#include "engine/zip/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/error.h"
#include "engine/limits.h"
#include "engine/zip/member_inflater.h"

namespace vers::engine::zip {
namespace {

std::string_view without_leading_slash(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

// Member names compare without ASCII case, and with '\\' for '/' as some
// Windows tools write them.
bool same_member_name(std::string_view a, std::string_view b) {
  // Sizes must match first, as folding maps each byte to exactly one byte: "XL\Sheet.xml" matches
  // "xl/sheet.xml", while bytes outside ASCII letters must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == '\\' ? '/' : c; };
           return fold(x) == fold(y);
         });
}

[[noreturn]] void damaged(const std::string& file, const std::string& detail) {
  throw EngineError(ErrorKind::Damaged, "Файл «" + file + "» повреждён: " + detail);
}

// The compression methods a workbook's members use.
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
constexpr uLong kFlagEncrypted = 1;

// The archive's file as minizip reads it: a cursor over the file. A read
// that fails (the file was cut short meanwhile) reads nothing, which
// minizip reports as damage; the failure itself is kept for the message.
struct FileCursor {
  const io::File* file;
  uint64_t position = 0;
  // Set by a read that threw and never cleared, so a later failure overwrites an earlier one.
  std::exception_ptr failure;
};

// Directory sets opaque to its FileCursor, so minizip passes that cursor as the stream to every
// other callback; the name and mode are ignored.
voidpf open_file(voidpf opaque, const void*, int) { return opaque; }

uLong read_file(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* cursor = static_cast<FileCursor*>(stream);
  // Bytes left after the cursor, 0 at or past the end: with a file of 100 bytes, position 90 and
  // 32 bytes asked, n is 10.
  const uint64_t left = cursor->file->size() - std::min<uint64_t>(cursor->position, cursor->file->size());
  const uLong n = uLong(std::min<uint64_t>(size, left));
  try {
    if (n) cursor->file->read(cursor->position, std::span<uint8_t>(static_cast<uint8_t*>(buffer), n));
  } catch (...) {
    cursor->failure = std::current_exception();
    // The position stays put and minizip sees a short read.
    return 0;
  }
  cursor->position += n;
  return n;
}

uLong write_file(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tell_file(voidpf, voidpf stream) { return static_cast<FileCursor*>(stream)->position; }

long seek_file(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<FileCursor*>(stream);
  const uint64_t size = cursor->file->size();
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = cursor->position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
  // Targets past the end are refused without adding, so nothing overflows: with 100 bytes,
  // SEEK_CUR by 20 from 90 fails as 20 > 10. The unsigned offset lets SEEK_END take only 0.
  if (offset > size - std::min<uint64_t>(base, size)) return -1;
  cursor->position = base + offset;
  return 0;
}

int close_file(voidpf, voidpf) { return 0; }

int error_file(voidpf, voidpf) { return 0; }

}  // namespace

// What the directory says of one member.
struct Archive::Entry {
  unz64_file_pos place{};  // its entry in the directory, for minizip to go back to
  int method = 0;
  bool encrypted = false;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t inflated = 0;

  // What the member may inflate to.
  uint64_t bound() const {
    // Above deflate's best ratio, so an honest member stays under its bound: 1000 compressed bytes
    // give 1000 × 1100 + 1048576 = 2148576 unless the limit is lower. A product that would
    // overflow becomes UINT64_MAX, which the min turns into the limit.
    constexpr uint64_t kRatio = 1100;
    constexpr uint64_t kSlack = uint64_t{1} << 20;
    return std::min(limits::kMaxInflatedBytes, compressed > (UINT64_MAX - kSlack) / kRatio ? UINT64_MAX : compressed * kRatio + kSlack);
  }
};

// minizip's reader of the directory, over the archive's file.
class Archive::Directory {
 public:
  explicit Directory(const io::File& file) : file_{&file, 0, nullptr} {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_file;
    functions.zread_file = read_file;
    functions.zwrite_file = write_file;
    functions.ztell64_file = tell_file;
    functions.zseek64_file = seek_file;
    functions.zclose_file = close_file;
    functions.zerror_file = error_file;
    // minizip keeps this pointer to file_, so a Directory must not move: it cannot be copied and
    // Archive holds it by unique_ptr.
    functions.opaque = &file_;
    // open_file ignores the name; on failure unz_ stays null for Archive's constructor to report.
    unz_ = unzOpen2_64("", &functions);
  }
  ~Directory() {
    if (unz_) unzClose(unz_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  unzFile handle() const { return unz_; }

  // Fails as the file did when minizip's last read failed; else damaged.
  [[noreturn]] void fail(const std::string& book, const std::string& detail) const {
    // A stored read failure is rethrown as it was rather than reported as damage.
    if (file_.failure) std::rethrow_exception(file_.failure);
    damaged(book, detail);
  }

 private:
  FileCursor file_;
  unzFile unz_ = nullptr;
};

bool looks_like_zip(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return false;
  return (bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6);
}

Archive::Archive(io::File file) : file_(std::move(file)) {
  // A workbook's archive begins with its signature; bytes that merely end
  // like an archive are something else.
  if (!looks_like_zip(file_.head(4))) damaged(display_name(), "это не архив zip");
  directory_ = std::make_unique<Directory>(file_);
  const unzFile unz = directory_->handle();
  unz_global_info64 global{};
  if (!unz || unzGetGlobalInfo64(unz, &global) != UNZ_OK) directory_->fail(display_name(), "не читается оглавление архива zip");
  // Checked before reserving, so the reserves below stay within the member limit.
  if (global.number_entry > limits::kMaxZipMembers)
    limits::exceeded(display_name(), "в архиве больше " + std::to_string(limits::kMaxZipMembers) + " частей");

  names_.reserve(size_t(global.number_entry));
  entries_.reserve(size_t(global.number_entry));
  std::string name(0xFFFF, '\0');  // a name's length is a 16-bit field
  // The loop counts against the directory's total rather than waiting for the end of the list, so
  // a directory holding fewer entries than it claims fails at unzGoToNextFile and throws below.
  for (int at = unzGoToFirstFile(unz); names_.size() < global.number_entry; at = unzGoToNextFile(unz)) {
    unz_file_info64 info{};
    Entry entry;
    if (at != UNZ_OK || unzGetCurrentFileInfo64(unz, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
                            UNZ_OK ||
        unzGetFilePos64(unz, &entry.place) != UNZ_OK)
      directory_->fail(display_name(), "не читается оглавление архива zip");
    entry.method = int(info.compression_method);
    entry.encrypted = info.flag & kFlagEncrypted;
    entry.crc = uint32_t(info.crc);
    entry.compressed = info.compressed_size;
    entry.inflated = info.uncompressed_size;
    // The min keeps the copy within the buffer.
    names_.emplace_back(name.data(), std::min<size_t>(info.size_filename, name.size()));
    entries_.push_back(entry);
  }
}

Archive::~Archive() = default;

// A linear scan in directory order: of two names that fold the same, the first wins.
int64_t Archive::find(std::string_view name) const {
  name = without_leading_slash(name);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (same_member_name(without_leading_slash(names_[i]), name)) return int64_t(i);
  }
  return -1;
}

bool Archive::contains(std::string_view name) const { return find(name) >= 0; }

std::unique_ptr<MemberStream> Archive::open(std::string_view name) const {
  const std::string member(name);
  const int64_t index = find(name);
  // Checks run in order: missing, encrypted, unknown method, declared size over the limit, then
  // declared size over the bound.
  if (index < 0) damaged(display_name(), "в архиве нет части «" + member + "»");
  const Entry& entry = entries_[size_t(index)];
  if (entry.encrypted) throw EngineError(ErrorKind::PasswordProtected, "Книга «" + display_name() + "» защищена паролем");
  if (entry.method != kMethodStored && entry.method != kMethodDeflated)
    throw EngineError(ErrorKind::NotWorkbook, "Файл «" + display_name() + "» не читается: часть «" + member +
                                                  "» сжата неизвестным способом (" + std::to_string(entry.method) + ")");
  if (entry.inflated > limits::kMaxInflatedBytes)
    limits::exceeded(display_name(), "часть «" + member + "» распаковывается в " + std::to_string(entry.inflated) +
                                         " байт, больше предела одной части в " + limits::in_mib(limits::kMaxInflatedBytes));
  const uint64_t bound = entry.bound();
  // These sizes are only claims; MemberStream checks the bound again against the bytes actually
  // inflated.
  if (entry.inflated > bound)
    damaged(display_name(), "по оглавлению архива часть «" + member + "» распаковывается в " + std::to_string(entry.inflated) +
                                " байт, больше, чем могут дать её " + std::to_string(entry.compressed) + " байт сжатых данных");

  // minizip checks the member's local header against the directory and
  // tells where its raw bytes begin; they are then read from the file.
  const unzFile unz = directory_->handle();
  int method = 0, level = 0;
  // With raw set, minizip reads and checks the local header without inflating anything.
  if (unzGoToFilePos64(unz, &entry.place) != UNZ_OK || unzOpenCurrentFile2(unz, &method, &level, 1) != UNZ_OK)
    directory_->fail(display_name(), "не читается часть «" + member + "»");
  const uint64_t begin = unzGetCurrentFileZStreamPos64(unz);
  // Only the position was needed; MemberInflater reads the bytes themselves.
  unzCloseCurrentFile(unz);
  const uint64_t size = file_.size();
  // A subtraction, so begin + compressed cannot overflow: with 1000 bytes, begin 900 and 200
  // compressed, 200 > 100 refuses the member.
  if (begin > size || entry.compressed > size - begin)
    damaged(display_name(), "часть «" + member + "» выходит за конец архива");

  std::string what = "«" + display_name() + "» (часть «" + member + "»)";
  auto inflater = std::make_unique<MemberInflater>(file_, begin, entry.compressed, entry.method == kMethodStored,
                                                   entry.crc, what);
  return std::unique_ptr<MemberStream>(new MemberStream(std::move(inflater), bound, std::move(what)));
}

std::string Archive::read_small(std::string_view name, size_t max_bytes) const {
  auto stream = open(name);
  std::string out;
  char buffer[16384];
  while (size_t n = stream->read(buffer, sizeof buffer)) {
    // Checked before appending, so out never exceeds max_bytes: with 90 kept, a piece of 20 and
    // max_bytes 100, the member is refused.
    if (out.size() + n > max_bytes)
      limits::exceeded(display_name(), "часть «" + std::string(name) + "» больше " + std::to_string(max_bytes) + " байт");
    out.append(buffer, n);
  }
  return out;
}

MemberStream::MemberStream(std::unique_ptr<MemberInflater> inflater, uint64_t bound, std::string what)
    : inflater_(std::move(inflater)), bound_(bound), what_(std::move(what)) {}

MemberStream::~MemberStream() = default;

size_t MemberStream::read(char* buffer, size_t size) {
  // Counted after the inflater returns, so the piece that crosses the bound is already in buffer
  // when this throws.
  const size_t n = inflater_->read(buffer, size);
  position_ += n;
  // bound_ equals the limit when the min in Entry::bound picked it, and only then is the overflow
  // reported as a limit rather than as damage.
  if (position_ > bound_) {
    // The bound is the limit, or what deflate can make of the member's
    // compressed bytes at most: past that the data is damaged.
    if (bound_ == limits::kMaxInflatedBytes)
      limits::exceeded_at(what_, "часть распаковывается больше чем в " + limits::in_mib(bound_) + " (предел одной части)");
    throw EngineError(ErrorKind::Damaged, "Файл " + what_ + " повреждён: часть распаковывается больше чем в " +
                                              std::to_string(bound_) + " байт, больше, чем могут дать её сжатые данные");
  }
  return n;
}

}  // namespace vers::engine::zip
