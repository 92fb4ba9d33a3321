#include "cli/failure_message.h"

#include <string_view>
#include <vector>

#include "cli/printable.h"
#include "platform/error_text.h"
#include "platform/text_file.h"
#include "verify/report_guard.h"

namespace vers::cli {
namespace {

// The failure's lines. Those that name files keep their paths apart, so
// that a path holding a line break still prints as one line; any other
// failure breaks its text as messages do, by LF CR.
std::vector<std::string> failure_lines(const std::exception& failure) {
  if (const auto* io = dynamic_cast<const platform::InOutError*>(&failure)) {
    if (io->path().empty()) return {io->cause()};
    return {io->cause(), io->path()};
  }
  if (const auto* refusal = dynamic_cast<const verify::ReportRefused*>(&failure)) return refusal->lines();
  std::vector<std::string> lines;
  std::string_view rest = failure.what();
  for (size_t end; (end = rest.find("\n\r")) != std::string_view::npos; rest.remove_prefix(end + 2))
    lines.emplace_back(rest.substr(0, end));
  lines.emplace_back(rest);
  return lines;
}

}  // namespace

std::string failure_message(const std::exception& failure) {
  std::vector<std::string> lines = failure_lines(failure);
  lines.front() = platform::error_box_text(lines.front());
  std::string message;
  for (const std::string& line : lines) {
    message += printable(line);
    message += '\n';
  }
  return message;
}

}  // namespace vers::cli
