// The engine's folders are layers, and every #include points down a layer
// (or stays in its folder): open_workbook at the top; the readers biff/,
// ods/, xlsx/; the containers, the XML parser and the ciphers cfb/, zip/,
// xml/, crypto/; reading files io/ and what the readers share of a sheet's
// cells sheet/ (A1 addresses, serial dates, cell runs); and the root
// (values, workbook, tables, statements, formulas, limits, errors) at the
// bottom. An include that points up or sideways fails here, naming the file
// and the header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace vers::engine {
namespace {

namespace fs = std::filesystem;

// The layer of a file, by its path below src/engine.
int layer_of(const fs::path& relative) {
  static const std::map<std::string, int> kLayers = {
      {"", 0}, {"statement", 0}, {"formula", 0}, {"io", 1}, {"sheet", 1}, {"cfb", 2}, {"zip", 2}, {"xml", 2}, {"crypto", 2},
      {"biff", 3}, {"ods", 3}, {"xlsx", 3},
  };
  if (relative == "open_workbook.cpp") return 4;
  const auto found = kLayers.find(relative.parent_path().string());
  return found == kLayers.end() ? -1 : found->second;
}

TEST(EngineLayers, EveryIncludePointsDown) {
  const fs::path engine = fs::path(VERS_FIXTURES_DIR).parent_path().parent_path() / "src" / "engine";
  ASSERT_TRUE(fs::is_directory(engine)) << engine;
  const std::regex include(R"re(#include "engine/([^"]+)")re");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    const fs::path file = fs::relative(entry.path(), engine);
    const std::string extension = file.extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    ++files;
    const int layer = layer_of(file);
    ASSERT_GE(layer, 0) << file << " is in a folder of no layer";
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it) {
      const fs::path header = (*it)[1].str();
      if (header.parent_path() == file.parent_path()) continue;
      if (layer == 0 && layer_of(header) == 0) continue;  // the root and its statements
      EXPECT_LT(layer_of(header), layer) << file << " includes " << header << ", which is not below it";
    }
  }
  EXPECT_GT(files, 50u);
}

}  // namespace
}  // namespace vers::engine
