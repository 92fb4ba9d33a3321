// The report is never written over a workbook: not over a document of the
// list (the same file by device and inode, so also through another
// spelling of the path, a hard link or a symbolic link), nor over any other
// workbook (`vers-check --report *.xls` names one as the report). Such a
// run is refused before anything is written.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "verify/document_list.h"

namespace vers::verify {

// The first lines of the refusals; the paths follow on lines of their own.
inline constexpr std::string_view kReportIsADocument =
    "Отчёт нельзя записать поверх проверяемого документа, проверка не начата";
inline constexpr std::string_view kReportIsAWorkbook = "Отчёт нельзя записать поверх книги, проверка не начата";

class ReportRefused : public std::runtime_error {
 public:
  // The reason, then "Отчёт: " and the report's path, then, when the report
  // is a document of the list, "Документ: " and the document's path.
  ReportRefused(std::string_view reason, const std::string& report_path, const std::string* document_path);
  // The message's lines, as what() holds them broken by LF CR.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Raises ReportRefused when the file at report_path is one of the list's
// documents, ticked or not, or when it holds a workbook (it begins as a
// compound file or a zip archive does). A report not there yet is neither.
void refuse_report_over_document(const std::string& report_path, const DocumentList& list);

}  // namespace vers::verify
