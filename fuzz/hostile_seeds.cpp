// Writes the hand-made hostile workbooks of the engine's tests, at a small
// scale, as fuzz seeds: their shapes (endless sheets, names or tables,
// long tokens, deep nesting, members that lie about their size) are where
// the fuzzer's mutations start. Only regular files are kept: the pipe,
// the device, the folder and the symlink loop of the tests are no input.
// Usage: hostile_seeds OUT_DIR
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/hostile_files.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_seeds OUT_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = out / "hostile-work";
  std::error_code ec;
  fs::remove_all(work, ec);
  // A ten-thousandth of the test's sizes: a few kilobytes to a few hundred
  // inflated, still past the bounds on counts of sheets and names.
  constexpr double kScale = 1e-4;
  size_t count = 0;
  for (const auto& file : vers::engine::hostile::make_hostile_files(work, kScale)) {
    if (file.path.parent_path() != work || !fs::is_regular_file(fs::symlink_status(file.path, ec))) continue;
    fs::copy_file(file.path, out / ("hostile-" + file.path.filename().string()), fs::copy_options::overwrite_existing);
    ++count;
  }
  fs::remove_all(work, ec);
  std::printf("%zu hostile seeds in %s\n", count, out.c_str());
  return 0;
}
