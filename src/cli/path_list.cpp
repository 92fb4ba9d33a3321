/*
 * Reads a list of paths from a descriptor or a named file, splitting at a chosen separator byte
 * and dropping empty entries. read_path_list_file opens the file, hands the descriptor to
 * read_path_list and closes it whether that returns or throws. Both report failures through
 * raise_unreadable, which keeps the error code and name but prefixes the cause.
 */
#include "cli/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text_file.h"

namespace vers::cli {
namespace {

// The I/O error of the list, its cause saying that it is the list of books
// that could not be read, not a book or the report.
[[noreturn]] void raise_unreadable(int posix_error, const std::string& name) {
  try {
    platform::raise_in_out_error(posix_error, name);
  } catch (const platform::InOutError& e) {
    throw platform::InOutError(posix_error, "Список книг не прочитан: " + e.cause(), name);
  }
}

}  // namespace

std::vector<std::string> read_path_list(int fd, char separator, const std::string& name) {
  std::vector<std::string> paths;
  std::string entry;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) continue;
      raise_unreadable(errno, name);
    }
    if (n == 0) break;
    for (std::string_view rest(buffer, static_cast<size_t>(n)); !rest.empty();) {
      const size_t end = rest.find(separator);
      // A path may straddle two reads: with no separator left, its start stays in entry and the
      // next read's bytes continue it.
      entry.append(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      if (!entry.empty()) paths.push_back(std::move(entry));
      entry.clear();
      rest.remove_prefix(end + 1);
    }
  }
  if (!entry.empty()) paths.push_back(std::move(entry));
  return paths;
}

std::vector<std::string> read_path_list_file(const std::string& path, char separator) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise_unreadable(errno, path);
  try {
    std::vector<std::string> paths = read_path_list(fd, separator, path);
    ::close(fd);
    return paths;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace vers::cli
