// Feeds arbitrary bytes to the workbook engine as a workbook file, whatever
// its format (every reader, through open_workbook_bytes), and walks what
// opens (walk_workbook.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "walk_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_walk::open_and_walk(std::vector<uint8_t>(data, data + size));
  return 0;
}
