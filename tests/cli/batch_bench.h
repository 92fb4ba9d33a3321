// What the tests of the batch command share: the command run in-process
// with a recording shell and a ticking clock, the summary line it ends
// with, and the built program for the tests that run it as a process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "verify/run_support.h"

namespace vers::testing {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

struct BatchBench {
  TempDir dir;
  RecordingShell shell;
  TickingClock clock;
  std::string default_report = dir.file("Errors.txt");
  bool progress = false;
  std::string standard_input;  // what "--files-from -" reads

  Outcome run(const std::vector<std::string>& args) {
    const std::string input_file = dir.file(".standard-input");
    write_bytes(input_file, standard_input);
    const int input = ::open(input_file.c_str(), O_RDONLY | O_CLOEXEC);
    cli::BatchEnvironment env{shell, clock, russian_time(), default_report, dir.path().string(), progress, input};
    std::ostringstream out, err;
    int status = cli::run_batch_command(args, out, err, env);
    ::close(input);
    std::filesystem::remove(input_file);
    return {status, out.str(), err.str()};
  }
};

inline std::string summary(int documents, int passed, int failed, int unknown, const std::string& report) {
  return "ИТОГ\tдокументов: " + std::to_string(documents) + ", верно: " + std::to_string(passed) +
         ", с ошибками: " + std::to_string(failed) + ", неизвестных: " + std::to_string(unknown) +
         "\tотчёт: " + report + "\n";
}

// The program built beside the tests.
inline std::string vers_check_program() { return std::string(VERS_PROGRAM_DIR) + "/vers-check"; }

}  // namespace vers::testing
