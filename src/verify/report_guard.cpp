#include "verify/report_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <span>

#include "engine/cfb/compound_file.h"
#include "platform/file_identity.h"

namespace vers::verify {
namespace {

std::vector<std::string> refusal_lines(std::string_view reason, const std::string& report_path,
                                       const std::string* document_path) {
  std::vector<std::string> lines{std::string(reason), "Отчёт: " + report_path};
  if (document_path) lines.push_back("Документ: " + *document_path);
  return lines;
}

// Lines broken as every message of several lines is: LF, then CR.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\n\r";
    text += line;
  }
  return text;
}

// True when the file begins as a workbook does: .xls and .xlt are compound
// files, .xlsx and .ods zip archives. A report, plain text, never does.
// Only a regular file is read: a report on a terminal or a pipe is not
// looked at (opened without waiting for a writer).
bool holds_a_workbook(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  uint8_t start[8];
  const ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, start, sizeof start) : 0;
  ::close(fd);
  if (n < 4) return false;
  const std::span<const uint8_t> bytes(start, static_cast<size_t>(n));
  return engine::cfb::has_signature(bytes) || std::memcmp(start, "PK\x03\x04", 4) == 0;
}

}  // namespace

ReportRefused::ReportRefused(std::string_view reason, const std::string& report_path,
                             const std::string* document_path)
    : std::runtime_error(joined(refusal_lines(reason, report_path, document_path))),
      lines_(refusal_lines(reason, report_path, document_path)) {}

void refuse_report_over_document(const std::string& report_path, const DocumentList& list) {
  const std::optional<platform::FileIdentity> report = platform::identity_of_path(report_path);
  if (!report) return;
  for (size_t i = 0, count = list.count(); i < count; ++i) {
    const std::string document = list.text(i);
    if (platform::identity_of_path(document) == report) throw ReportRefused(kReportIsADocument, report_path, &document);
  }
  if (holds_a_workbook(report_path)) throw ReportRefused(kReportIsAWorkbook, report_path, nullptr);
}

}  // namespace vers::verify
