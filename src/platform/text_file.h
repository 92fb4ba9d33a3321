// The report's text files: create empty, open for appending, write, end a
// line, close. Every operation is checked as it returns; the first failure
// raises InOutError. Text is UTF-8 inside the program and is written in
// windows-1251, a character that code page cannot hold as '?'. Lines end
// with CR LF.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace vers::platform {

// A failure of a file operation. The cause names it as the user sees it
// ("File not found", "File access denied", "I/O error 28"); the text shown
// adds the file's path as a second line, so the user knows which file. The
// POSIX error number is kept for the caller.
class InOutError : public std::runtime_error {
 public:
  InOutError(int posix_error, const std::string& cause, const std::string& path);
  int posix_error() const { return posix_error_; }
  const std::string& cause() const { return cause_; }
  const std::string& path() const { return path_; }

 private:
  int posix_error_;
  std::string cause_;
  std::string path_;
};

// The cause for a POSIX error met on a file. ENOENT reads "File not found"
// when the file's directory exists and "Invalid filename" when it does not.
std::string in_out_error_text(int posix_error, bool directory_exists);

// Raises the InOutError of a POSIX error met on the file at path.
[[noreturn]] void raise_in_out_error(int posix_error, const std::string& path);

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // closes a file left open by a failure, unchecked
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file empty, truncating an existing one, and closes it again.
  static void create_empty(const std::string& path);

  // Opens an existing file for writing at its end; a missing file is a
  // failure and is not created. With `expected`, a file at path other than
  // the expected one fails as missing too: the expected file was removed.
  void open_append(const std::string& path, std::optional<FileIdentity> expected = std::nullopt);

  // Writes the text in one call; the whole text reaches the file or none of
  // it does: when the disk fills up halfway, what was written of it is cut
  // off again before the failure is raised.
  void write(std::string_view utf8);
  void end_line();
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  void write_bytes(std::string_view bytes);
  [[noreturn]] void fail(int posix_error) const;

  int fd_ = -1;
  std::string path_;
};

}  // namespace vers::platform
