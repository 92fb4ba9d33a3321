// The program directory, the directory of the running executable, and the
// places of the files the programs keep: the report and the manual.
#pragma once

#include <string>
#include <string_view>

namespace vers::platform {

inline constexpr const char* kReportFileName = "Errors.txt";
inline constexpr const char* kManualFileName = "Руководство пользователя.doc";

// The directory of the running executable, without a trailing '/' (the root
// is "/"). Empty when the system cannot say (no /proc).
std::string program_directory();

// A file in a folder: the folder, one '/', the name ("/" + name at the root).
std::string file_in(std::string_view folder, std::string_view name);

// A file in the program directory.
std::string program_file(std::string_view name);

// Where the report is written and where the manual is looked for.
struct ProgramPlaces {
  std::string report;
  std::string manual;

  // A folder install: everything beside the programs.
  static ProgramPlaces beside(std::string_view program_dir);
};

// The places for programs in `program_dir`. A folder install keeps the
// report and the manual beside the programs. A system install, told by its
// layout (the programs in PREFIX/bin, their files in PREFIX/share/vers), is
// a place where users may not write: the manual is in PREFIX/share/vers,
// and every user's report is their own, in `user_data_folder`/vers (the
// report stays beside the programs when no such folder is known).
ProgramPlaces program_places(std::string_view program_dir, std::string_view user_data_folder);

// The places for the running program, with the user's data folder.
ProgramPlaces program_places();

// Makes the folder that the report goes into when it is missing (the
// user's own, private); a folder that cannot be made is left for the report
// writer's failure to tell.
void make_report_folder(const ProgramPlaces& places);

}  // namespace vers::platform
