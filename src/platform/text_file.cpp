#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/codepage.h"

namespace vers::platform {
namespace {

bool directory_of_exists(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Two lines, broken as every message of two lines is: LF, then CR.
std::string cause_and_path(const std::string& cause, const std::string& path) {
  if (path.empty()) return cause;
  std::string text = cause;
  text += "\n\r";
  text += path;
  return text;
}

}  // namespace

InOutError::InOutError(int posix_error, const std::string& cause, const std::string& path)
    : std::runtime_error(cause_and_path(cause, path)), posix_error_(posix_error), cause_(cause), path_(path) {}

std::string in_out_error_text(int posix_error, bool directory_exists) {
  switch (posix_error) {
    case ENOENT:
      return directory_exists ? "File not found" : "Invalid filename";
    case ENOTDIR:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(posix_error);
  }
}

void raise_in_out_error(int posix_error, const std::string& path) {
  throw InOutError(posix_error, in_out_error_text(posix_error, directory_of_exists(path)), path);
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::create_empty(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) raise_in_out_error(errno, path);
  if (::close(fd) != 0) raise_in_out_error(errno, path);
}

void TextFile::open_append(const std::string& path, std::optional<FileIdentity> expected) {
  if (fd_ >= 0) close();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) raise_in_out_error(errno, path);
  fd_ = fd;
  path_ = path;
  if (expected && identity_of_descriptor(fd_) != expected) fail(ENOENT);
}

void TextFile::write(std::string_view utf8) { write_bytes(engine::encode_windows1251(utf8)); }

void TextFile::end_line() { write_bytes("\r\n"); }

void TextFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) raise_in_out_error(errno, path_);
}

void TextFile::write_bytes(std::string_view bytes) {
  if (fd_ < 0) fail(EBADF);
  const size_t size = bytes.size();
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // A disk that filled up halfway took only the start of the text: cut
      // it off again, so that the file ends where it ended before. The file
      // is opened for appending, so the text stands at its very end.
      const size_t written = size - bytes.size();
      struct stat st;
      if (written > 0 && ::fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) >= written) {
        // Should this fail too, the failure raised below still names the cause.
        int ignored = ::ftruncate(fd_, st.st_size - static_cast<off_t>(written));
        (void)ignored;
      }
      fail(error);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void TextFile::fail(int posix_error) const { raise_in_out_error(posix_error, path_); }

}  // namespace vers::platform
