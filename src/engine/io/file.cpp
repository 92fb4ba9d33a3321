/*
 * Opens a workbook file and serves byte ranges from it. open() checks the path with open and fstat
 * and refuses missing, unreadable, non-regular and empty files with EngineError. A file up to
 * kWholeUpTo is read into bytes_ and its descriptor is closed; a larger one keeps fd_ open, and
 * each read() goes to the file with pread. fd_ < 0 therefore marks in-memory mode, which the
 * byte-vector constructor also uses. read() checks ranges against the size taken at open, so a
 * file cut short afterwards shows up as a short pread.
 */
#include "engine/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/error.h"

namespace vers::engine::io {
namespace {

// Every refusal has the shape «path»: reason. The function never returns, so the cases in
// not_opened need no break.
[[noreturn]] void refuse(ErrorKind kind, const std::string& path, const char* why) {
  std::string message = "Не удалось прочитать файл «";
  message += path;
  message += "»: ";
  message += why;
  throw EngineError(kind, message);
}

// Why open() failed, in the user's words.
[[noreturn]] void not_opened(const std::string& path, int error) {
  // ENOTDIR also counts as a missing file: a component of the path is not a folder.
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      throw EngineError(ErrorKind::MissingFile, "Файл «" + path + "» не найден");
    case EACCES:
    case EPERM:
      refuse(ErrorKind::Unreadable, path, "нет доступа");
    case ELOOP:
      refuse(ErrorKind::Unreadable, path, "символические ссылки на пути к нему образуют петлю");
    case ENAMETOOLONG:
      refuse(ErrorKind::Unreadable, path, "слишком длинное имя");
    default:
      // Any other errno is shown with the system's own text from strerror.
      refuse(ErrorKind::Unreadable, path, std::strerror(error));
  }
}

// What a file that is not a regular one is, for the message that refuses it.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "это папка, а не файл книги";
  if (S_ISFIFO(mode)) return "это канал (FIFO), а не файл книги";
  if (S_ISSOCK(mode)) return "это сокет, а не файл книги";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "это устройство, а не файл книги";
  return "это не обычный файл";
}

// Reads exactly out.size() bytes at offset; false when the file ends first.
bool read_fully(int fd, uint64_t offset, std::span<uint8_t> out) {
  size_t have = 0;
  while (have < out.size()) {
    // pread leaves the descriptor's offset alone, so reads at different offsets do not disturb one
    // another. offset + have moves on as partial reads arrive.
    const ssize_t got = ::pread(fd, out.data() + have, out.size() - have, static_cast<off_t>(offset + have));
    if (got < 0 && errno == EINTR) continue;
    // Any error other than EINTR, or 0 (end of file before out is full), gives false.
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

File File::open(const std::string& path) {
  // Opened without blocking, so that a pipe is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) not_opened(path, errno);
  // The File is built before the checks, so its destructor closes fd if any later check throws.
  File file(fd, 0, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) not_opened(path, errno);
  if (!S_ISREG(info.st_mode)) refuse(ErrorKind::NotRegularFile, path, kind_of(info.st_mode));
  if (info.st_size <= 0) throw EngineError(ErrorKind::NotWorkbook, "Файл «" + path + "» пуст");
  file.size_ = static_cast<uint64_t>(info.st_size);
  // For example, a 512 KiB file is read whole and fd_ is exchanged for -1, so later reads copy
  // from bytes_ and the destructor closes nothing. A 2 MiB file keeps only fd_ and size_.
  if (file.size_ <= kWholeUpTo) {
    file.bytes_.resize(static_cast<size_t>(file.size_));
    if (!read_fully(fd, 0, file.bytes_)) throw_changed_while_read(path);
    ::close(std::exchange(file.fd_, -1));
  }
  return file;
}

File::File(std::vector<uint8_t> bytes, std::string name)
    : bytes_(std::move(bytes)), size_(bytes_.size()), name_(std::move(name)) {}

File::File(int fd, uint64_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)) {}

// The moved-from file is left with fd_ -1 and size 0, so its destructor closes nothing.
File::File(File&& other) noexcept
    : bytes_(std::move(other.bytes_)), fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)),
      name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor this file holds is closed before the other's is taken, or it would stay open.
    if (fd_ >= 0) ::close(fd_);
    bytes_ = std::move(other.bytes_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    name_ = std::move(other.name_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void File::read(uint64_t offset, std::span<uint8_t> out) const {
  // After offset <= size_ is checked, the length is compared with size_ - offset, so offset +
  // out.size() is never computed and cannot overflow. For example, with size 100, offset 90 and a
  // length of 20, 20 > 10 and the read throws.
  if (offset > size_ || out.size() > size_ - offset) {
    throw EngineError(ErrorKind::Damaged, "Файл «" + name_ + "» повреждён: данные за концом файла (смещение " +
                                              std::to_string(offset) + ")");
  }
  if (fd_ < 0) {
    std::copy_n(bytes_.data() + offset, out.size(), out.data());
  } else if (!read_fully(fd_, offset, out)) {
    throw_changed_while_read(name_);
  }
}

std::vector<uint8_t> File::read(uint64_t offset, size_t length) const {
  std::vector<uint8_t> out(length);
  read(offset, out);
  return out;
}

// count is clipped to the size, so head(4096) of a 100-byte file returns 100 bytes and does not
// throw.
std::vector<uint8_t> File::head(size_t count) const { return read(0, static_cast<size_t>(std::min<uint64_t>(count, size_))); }

}  // namespace vers::engine::io
