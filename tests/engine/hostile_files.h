// Hand-made hostile workbooks: small files that would cost a careless
// reader gigabytes or minutes (members that inflate a thousandfold into
// endless sheets, names or tables, a sheet hundreds of megabytes long, a
// token longer than any real one), and files that are no workbook at all.
// Made at run time, not kept in the repo: the largest inflate to more
// than the engine's limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vers::engine::hostile {

struct HostileFile {
  std::string name;  // what it is, for messages and file names
  std::filesystem::path path;
};

// Writes every hostile file into dir; scale (at most 1) shrinks the
// inflated sizes, for fuzz seeds. Returns them in a fixed order.
std::vector<HostileFile> make_hostile_files(const std::filesystem::path& dir, double scale = 1.0);

}  // namespace vers::engine::hostile
