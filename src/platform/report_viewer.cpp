/*
 * Shows the windows-1251 report by writing a UTF-8 copy with a byte-order mark into a rendition
 * folder and handing that copy to the wrapped desktop Shell. open() hands over the report itself
 * when there is no folder, when report and rendition are the same file, or when reading, making
 * the folder or writing fails. Renditions are named by the report's file name alone, so reports of
 * the same name in different folders share one rendition.
 */
#include "platform/report_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/codepage.h"
#include "platform/program_dir.h"
#include "platform/user_folders.h"

namespace vers::platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint16_t kWindows1251 = 1251;

bool read_whole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A write interrupted by a signal is retried; a short write moves on past the bytes taken.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string utf8_rendition(std::string_view windows1251) {
  std::string text(kByteOrderMark);
  text += engine::decode_codepage(windows1251, kWindows1251);
  return text;
}

ReportViewer::ReportViewer(Shell& desktop, std::string folder)
    : desktop_(desktop), folder_(std::move(folder)) {}

std::string ReportViewer::rendition_of(const std::string& report) const {
  return file_in(folder_, std::filesystem::path(report).filename().string());
}

void ReportViewer::open(const std::string& report, ShowMode mode) {
  const std::string rendition = rendition_of(report);
  // A report kept in the renditions' folder itself is shown as it is, never
  // overwritten by its own rendition.
  std::error_code error;
  // An error from equivalent, such as a rendition that does not exist yet, leaves same_file false.
  const bool same_file = std::filesystem::equivalent(report, rendition, error);
  const bool written = !folder_.empty() && !same_file && write_rendition(report, rendition);
  desktop_.open(written ? rendition : report, mode);
}

// Written beside and renamed into place, so that an editor that watches the
// rendition never reads half of it.
bool ReportViewer::write_rendition(const std::string& report, const std::string& rendition) const {
  std::string bytes;
  if (!read_whole(report, bytes) || !make_private_folder(folder_)) return false;
  const std::string text = utf8_rendition(bytes);
  std::string temporary = rendition + ".XXXXXX";
  // mkostemp replaces XXXXXX in place, so temporary then names a new file in the rendition's own
  // folder, and the rename below replaces the rendition in one step.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_whole(fd, text);
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(temporary.c_str(), rendition.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

std::string report_rendition_folder() {
  const std::string cache = user_cache_folder();
  return cache.empty() ? std::string() : file_in(cache, "vers");
}

}  // namespace vers::platform
