/*
 * Drives a verification run over a document list: it calls refuse_report_over_document, locks the
 * report, then connects to each ticked document, reads its P_OKUD code through qwData and calls
 * Verification to write its block. A failure while identifying a document is caught and only marks
 * it unread; a failure inside Verification leaves the run. The shell opens the report only after
 * the lock is released.
 */
#include "verify/form_run.h"

#include <exception>

#include "platform/connection_string.h"
#include "platform/file_lock.h"
#include "platform/short_dir.h"
#include "verify/document_path.h"
#include "verify/report_guard.h"

namespace vers::verify {
namespace {

constexpr const char* kCodeQuery = "Select Val from Data_Adr Where ID_Element = 'P_OKUD'";

std::string failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "неизвестная ошибка";
  }
}

}  // namespace

FormRun::FormRun(platform::MessageBoxes& boxes, platform::Shell& shell, platform::Clock& clock,
                 platform::RegionalTime regional_time, std::string report_path)
    : boxes_(boxes),
      shell_(shell),
      clock_(clock),
      regional_time_(std::move(regional_time)),
      report_path_(std::move(report_path)) {}

bool FormRun::Form_ID_Check(std::string_view code) {
  // Framing keeps a code from matching part of another: "060602" occurs inside the list but
  // "#060602#" does not; an empty code gives "##", which does not occur either.
  std::string framed = "#";
  framed += code;
  framed += '#';
  return AllowedFormCodes.find(framed) != std::string_view::npos;
}

bool FormRun::ConnectToForm(const std::string& path) {
  try {
    DocumentPathParts parts = split_document_path(path);
    FormFileName = parts.file_name;
    FormDirShort = platform::short_directory(parts.directory);
    FormConnString = platform::form_connection_string(FormDirShort, FormFileName);
    if (FormConnection.connected()) FormConnection.disconnect();
    FormConnection.set_connection_string(FormConnString);
    FormConnection.connect();
    return FormConnection.connected();
  } catch (...) {
    connect_failure_ = failure_text(std::current_exception());
    // Clearing the fields keeps the previous document's string and names from outliving a failed
    // connection.
    FormConnString.clear();
    FormFileName.clear();
    FormDirShort.clear();
    return false;
  }
}

RunEnd FormRun::VerifyDocuments(const DocumentList& list, RunObserver* observer, ReportStart start) {
  const size_t count = list.count();
  size_t unticked = 0;
  for (size_t i = 0; i < count; ++i)
    if (!list.checked(i)) ++unticked;
  // An empty list has count 0 and unticked 0, so it takes this branch too.
  if (unticked == count) {
    boxes_.information(std::string(kNothingToVerify));
    return RunEnd::NothingToVerify;
  }
  refuse_report_over_document(report_path_, list);
  {  // the report stays locked until the last block is in; the shell gets it free
    platform::ExclusiveFileLock lock(report_path_, [&] {
      if (observer) observer->waiting_for_report(report_path_);
    });
    // locked_report_ is reset on both the normal and the throwing path, so it holds an identity
    // only while the lock is held.
    locked_report_ = lock.file();
    try {
      verify_ticked_documents(list, observer, start == ReportStart::Afresh);
    } catch (...) {
      locked_report_.reset();
      throw;
    }
    locked_report_.reset();
  }
  shell_.open(report_path_, platform::ShowMode::Normal);
  return RunEnd::Completed;
}

void FormRun::verify_ticked_documents(const DocumentList& list, RunObserver* observer, bool first_document) {
  const size_t count = list.count();
  for (size_t i = 0; i < count; ++i) {
    if (!list.checked(i)) continue;
    FormFilePath = list.text(i);
    if (observer) observer->document_started(i, count, FormFilePath);

    DocumentOutcome outcome;
    outcome.index = i;
    outcome.path = FormFilePath;
    std::string code;
    // Identification: whatever fails here only makes the document unknown.
    try {
      connect_failure_.clear();
      if (ConnectToForm(FormFilePath)) {
        qwData.set_sql(kCodeQuery);
        qwData.open();
        outcome.code = qwData.field_as_string("Val");
        // A code read but not accepted becomes "0", which takes the unknown-document banner, while
        // outcome.code keeps the text as read.
        code = Form_ID_Check(outcome.code) ? outcome.code : "0";
      } else {
        outcome.failure = connect_failure_;
      }
    } catch (...) {
      outcome.failure = failure_text(std::current_exception());
    }

    // Verification runs for every ticked document, even one that failed to connect; its empty code
    // gives the unknown-document block.
    const CheckLines lines = Verification(first_document, code);
    outcome.failed_checks = lines.failed;
    outcome.not_computed_checks = lines.not_computed;
    outcome.differences = FormConnection.recalculation_differences();
    first_document = false;
    FormConnection.disconnect();

    // Kind follows code, not outcome.code: an empty code means nothing was read, and "0" means a
    // code was read and refused.
    if (is_known_code(code))
      outcome.kind = DocumentOutcome::Kind::Known;
    else
      outcome.kind = code.empty() ? DocumentOutcome::Kind::CodeUnread : DocumentOutcome::Kind::CodeNotAccepted;
    if (observer) observer->document_reported(outcome);
  }
  qwData.close();
  FormConnection.disconnect();
}

}  // namespace vers::verify
