// The report writer: one report block per document, appended to the report
// file, which is opened and closed again by every call. The block is made
// whole in memory and reaches the file in one write, so a failure halfway
// (a statement the workbook cannot answer) leaves none of it behind.
#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "verify/form_run.h"

namespace vers::verify {
namespace {

constexpr std::string_view kElementQuery = "Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr";
constexpr std::string_view kCheckQuery =
    "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where Result>0 "
    "Order by ID_Form, ID_Section, ID_Rule, ID_Check";
constexpr std::string_view kFormNameFilter = " ID_Element = 'P_FormName'";
constexpr std::string_view kNameFilter = " ID_Element = 'P_Name'";

constexpr std::string_view kBannerEdge = "******************************************************************";
constexpr std::string_view kBannerMessage = "***      Ошибка №1: Неизвестный документ!!!      ***";
constexpr std::string_view kNoErrors = "Ошибки в документе не найдены.";
constexpr const char* kLineEnd = "\r\n";  // as TextFile::end_line ends a line

void add_line(std::string& block, std::string_view text) {
  block += text;
  block += kLineEnd;
}

// A text from outside as one line of the report: a control character (a
// line feed in a file name, an escape) becomes '?', so that the block's
// lines stay its own.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

// The line of a failed check: its name, and when its result (or its name)
// could not be computed, why. Such a check is among the failed ones: the
// statement's condition holds for a value not computed.
std::string check_line(const platform::Query& query, bool& not_computed) {
  const engine::Value name = query.field_value("Name");
  const engine::Value result = query.field_value("Result");
  std::string line = engine::to_text(name);
  not_computed = result.is_not_computed();
  if (not_computed)
    line.append(" (результат не вычислен: ").append(one_line(result.reason())).append(")");
  else if (name.is_not_computed())
    line.append(" (название проверки не вычислено: ").append(one_line(name.reason())).append(")");
  return line;
}

}  // namespace

bool FormRun::is_known_code(std::string_view code) {
  // std::string_view compares as unsigned bytes, the shorter text first
  // when one is a prefix of the other.
  return code > std::string_view("0");
}

FormRun::CheckLines FormRun::Verification(bool first_document, const std::string& code) {
  platform::TextFile report;
  if (first_document) platform::TextFile::create_empty(report_path_);
  report.open_append(report_path_, locked_report_);

  std::string block;
  add_line(block, "Файл: " + one_line(FormFilePath));
  platform::LocalDateTime now = clock_.now();
  add_line(block, "Дата: " + regional_time_.date_text(now) + "   " + regional_time_.time_text(now));

  CheckLines lines;
  if (is_known_code(code)) {
    if (qwData.active()) qwData.close();
    qwData.set_sql(std::string(kElementQuery));
    qwData.open();
    if (!qwData.is_empty()) {
      qwData.set_filtered(false);
      qwData.set_filter(std::string(kFormNameFilter));
      qwData.set_filtered(true);
      add_line(block, qwData.field_text("CaptionInForm"));
      qwData.set_filtered(false);
      qwData.set_filter(std::string(kNameFilter));
      qwData.set_filtered(true);
      add_line(block, qwData.field_text("CaptionInForm"));
      qwData.set_filtered(false);
      qwData.set_filter("");
    }

    if (qwData.active()) qwData.close();
    qwData.set_sql(std::string(kCheckQuery));
    qwData.open();
    if (qwData.is_empty()) {
      add_line(block, kNoErrors);
    } else {
      for (; !qwData.eof(); qwData.next()) {
        bool not_computed = false;
        add_line(block, check_line(qwData, not_computed));
        ++lines.failed;
        if (not_computed) ++lines.not_computed;
      }
    }
    qwData.close();
    qwData.set_sql("");
  } else {
    add_line(block, kBannerEdge);
    add_line(block, kBannerMessage);
    add_line(block, kBannerEdge);
  }

  // The completion line, then three empty lines.
  add_line(block, "Проверка завершена: " + regional_time_.time_text(clock_.now()) + ".");
  block += kLineEnd;
  block += kLineEnd;
  block += kLineEnd;
  report.write(block);
  report.close();
  return lines;
}

}  // namespace vers::verify
