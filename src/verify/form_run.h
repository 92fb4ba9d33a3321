// The verification run: every ticked document of a Document list is opened,
// identified by its P_OKUD code and given its report block in the report
// file (Errors.txt in the program directory unless the caller names
// another). The window's button, the command-line checker and the tests
// drive this same class.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/calculation.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/file_identity.h"
#include "platform/message_box.h"
#include "platform/query.h"
#include "platform/regional_time.h"
#include "platform/shell.h"
#include "verify/document_list.h"

namespace vers::verify {

// The accepted form codes, each framed by '#'.
inline constexpr std::string_view AllowedFormCodes =
    "#0606024#0606021#0606020#0606026#0000001#0000002#0609552#0609535#0609549#0609541#0609537#0609546#";

// The message of a run with nothing ticked.
inline constexpr std::string_view kNothingToVerify = "Выберите документ для проверки.";

// What became of one document, for callers that show progress or sum up.
// It changes nothing in the report.
struct DocumentOutcome {
  enum class Kind {
    Known,            // code accepted: failed checks, or none
    CodeNotAccepted,  // a code was read but is not one of AllowedFormCodes
    CodeUnread,       // the workbook could not be opened or its code read
  };
  size_t index = 0;  // the item's position in the list
  std::string path;
  Kind kind = Kind::CodeUnread;
  std::string code;          // the code as read (Known, CodeNotAccepted)
  std::string failure;       // CodeUnread: the text of the failure swallowed
  size_t failed_checks = 0;  // Known: the failed-check lines written
  // Known: of those, the checks whose result could be neither read nor
  // computed (reported as failed, with the reason).
  size_t not_computed_checks = 0;
  // With recalculate_all: the formula cells read whose saved results differ
  // from the computed ones.
  engine::Differences differences;
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Before a ticked document is opened.
  virtual void document_started(size_t index, size_t count, const std::string& path) = 0;
  // After its report block is complete in the report file.
  virtual void document_reported(const DocumentOutcome& outcome) = 0;
  // Before the run waits for another run that holds the report.
  virtual void waiting_for_report(const std::string& /*report_path*/) {}
};

// How a run treats what the report holds already.
enum class ReportStart {
  Afresh,  // the first document's block starts the report afresh
  Append,  // every block goes after what is there (a missing report is created)
};

enum class RunEnd {
  NothingToVerify,  // empty list or nothing ticked: the message was shown
  Completed,        // every ticked document reported, the report handed to the shell
};

class FormRun {
 public:
  FormRun(platform::MessageBoxes& boxes, platform::Shell& shell, platform::Clock& clock,
          platform::RegionalTime regional_time, std::string report_path);
  FormRun(const FormRun&) = delete;
  FormRun& operator=(const FormRun&) = delete;

  // The run (the verification button's handler). A failure of the report
  // writer, such as an InOutError or a statement the workbook cannot
  // answer, leaves the run at once: earlier report blocks stay complete in
  // the file, nothing of the failed one is there, later documents are not
  // verified and the shell is not called.
  //
  // Before the first document the run refuses a report that is one of the
  // list's documents or another workbook (ReportRefused, nothing written),
  // then holds an exclusive lock on the report until its last block is
  // written: a run on the same report elsewhere waits for it, and this one
  // waits for a run elsewhere that holds it.
  RunEnd VerifyDocuments(const DocumentList& list, RunObserver* observer = nullptr,
                         ReportStart start = ReportStart::Afresh);

  // Whether every formula the queries read is computed, whatever the
  // workbook saved (vers-check --recalc); by default only the formulas whose
  // saved results cannot be trusted are.
  void set_recalculate_all(bool all) { FormConnection.set_recalculate_all(all); }

  // Builds the connection string for the workbook at path, keeps it and the
  // path's parts in the fields, and connects. True when connected; never
  // throws (a failure empties the three fields and gives false).
  bool ConnectToForm(const std::string& path);

  // True when "#" + code + "#" occurs in AllowedFormCodes, byte for byte.
  static bool Form_ID_Check(std::string_view code);

  // The report writer: appends the report block of the document in
  // FormFilePath, starting the file afresh when first_document is true. A
  // code text that sorts after "0" takes the known-document branch, read
  // through qwData on FormConnection; any other the unknown-document
  // banner. The block reaches the file in one write once it is complete.
  // A check whose result could be neither read nor computed is among the
  // failed ones, its line followed by " (результат не вычислен: REASON)".
  struct CheckLines {
    size_t failed = 0;        // failed-check lines written
    size_t not_computed = 0;  // of them, those not computed
  };
  CheckLines Verification(bool first_document, const std::string& code);

  // True when a code text takes the known-document branch of Verification.
  static bool is_known_code(std::string_view code);

  const std::string& report_path() const { return report_path_; }
  const std::string& form_file_path() const { return FormFilePath; }
  const std::string& form_file_name() const { return FormFileName; }
  const std::string& form_dir_short() const { return FormDirShort; }
  const std::string& form_conn_string() const { return FormConnString; }
  // The connection and the query; the window disconnects a connection left
  // connected by a failed run when it closes.
  platform::Connection& connection() { return FormConnection; }
  platform::Query& query() { return qwData; }

 private:
  // The walk over the ticked documents, with the report locked.
  void verify_ticked_documents(const DocumentList& list, RunObserver* observer, bool first_document);

  platform::MessageBoxes& boxes_;
  platform::Shell& shell_;
  platform::Clock& clock_;
  platform::RegionalTime regional_time_;
  std::string report_path_;

  platform::Connection FormConnection;
  platform::Query qwData{FormConnection};
  std::string FormFilePath;
  std::string FormFileName;
  std::string FormDirShort;
  std::string FormConnString;
  std::string connect_failure_;  // the text ConnectToForm swallowed last
  // The report file the run holds locked: a report at the path that is
  // another file (the locked one was removed) is a missing report.
  std::optional<platform::FileIdentity> locked_report_;
};

}  // namespace vers::verify
