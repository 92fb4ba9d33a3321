/*
 * Finds the running executable's folder through /proc/self/exe and works out from it where the
 * report is written and where the manual is read. A folder named bin with a sibling share/vers
 * marks a system install. There the manual comes from share/vers and the report goes to the user's
 * data folder. Any other layout keeps both files beside the programs. program_places only computes
 * paths, so make_report_folder must run before the report is written into a user folder.
 */
#include "platform/program_dir.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/user_folders.h"

namespace vers::platform {
namespace {

// The folder of a system install's own files, beside its bin folder.
std::filesystem::path shared_files_of(const std::filesystem::path& program_dir) {
  return program_dir.parent_path() / "share" / "vers";
}

bool is_system_install(std::string_view program_dir) {
  const std::filesystem::path dir(program_dir);
  // A folder not named bin, such as /opt/vers, is a folder install without any disk check; an
  // error from is_directory also counts as no share folder.
  if (dir.filename() != "bin") return false;
  std::error_code error;
  return std::filesystem::is_directory(shared_files_of(dir), error);
}

}  // namespace

std::string program_directory() {
  std::vector<char> buf(4096);
  for (;;) {
    // readlink adds no terminating NUL, and a result that fills the buffer may be cut off, so the
    // buffer doubles and the call is repeated until the path fits with room to spare.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<size_t>(n));
      size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return {};
      // For "/usr/bin/vers" the last slash is at 8, giving "/usr/bin"; an executable at the root,
      // "/vers", gives "/" rather than an empty string.
      return slash == 0 ? "/" : exe.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

std::string file_in(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string program_file(std::string_view name) { return file_in(program_directory(), name); }

ProgramPlaces ProgramPlaces::beside(std::string_view program_dir) {
  return {file_in(program_dir, kReportFileName), file_in(program_dir, kManualFileName)};
}

ProgramPlaces program_places(std::string_view program_dir, std::string_view user_data_folder) {
  if (!is_system_install(program_dir)) return ProgramPlaces::beside(program_dir);
  ProgramPlaces places;
  places.manual = file_in(shared_files_of(std::filesystem::path(program_dir)).string(), kManualFileName);
  places.report = user_data_folder.empty() ? file_in(program_dir, kReportFileName)
                                           : file_in(file_in(user_data_folder, "vers"), kReportFileName);
  return places;
}

ProgramPlaces program_places() { return program_places(program_directory(), user_data_folder()); }

void make_report_folder(const ProgramPlaces& places) {
  make_private_folder(std::filesystem::path(places.report).parent_path().string());
}

}  // namespace vers::platform
