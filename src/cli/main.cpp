// vers-check: the command-line face of the checker. Each mode is a function
// of its arguments and streams; main only picks one.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_command.h"
#include "cli/query_command.h"
#include "platform/clock.h"
#include "platform/program_dir.h"
#include "platform/regional_time.h"
#include "platform/report_viewer.h"
#include "platform/shell.h"

namespace {

void print_help(std::ostream& out, const std::string& report) {
  out << "vers-check - проверка форм отчётности по формулам логического и арифметического контроля\n\n"
         "Использование:\n"
      << vers::cli::batch_command_help() << vers::cli::query_command_help()
      << "  vers-check --help\n"
         "      Эта справка.\n\n"
         "Отчёт этой установки: "
      << report << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--query") {
    return vers::cli::run_query_command({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  if (args.size() > 1 && args[0] == "--recalc" && args[1] == "--query") {
    args.erase(args.begin() + 1);  // --recalc --query: the query's own key
    return vers::cli::run_query_command(args, std::cout, std::cerr);
  }
  // Beside the programs in a folder install; the user's own in a system one.
  const vers::platform::ProgramPlaces places = vers::platform::program_places();
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    print_help(std::cout, places.report);
    return 0;
  }
  vers::platform::make_report_folder(places);
  // --open hands the desktop a UTF-8 rendition of the report.
  vers::platform::DesktopShell desktop;
  vers::platform::ReportViewer shell(desktop, vers::platform::report_rendition_folder());
  vers::platform::SystemClock clock;
  std::error_code no_cwd;
  vers::cli::BatchEnvironment env{shell, clock, vers::platform::RegionalTime(), places.report,
                                  std::filesystem::current_path(no_cwd).string(), isatty(STDERR_FILENO) == 1};
  return vers::cli::run_batch_command(args, std::cout, std::cerr, env);
}
