// A workbook read through a mapping of its file. When another program cuts
// the file short meanwhile, the lost pages read as zeros (see MappingWatch):
// whatever the reader made of them, a failure or values, is not trusted,
// and every call that saw the change fails saying that the file changed
// while it was read.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/error.h"
#include "engine/workbook.h"

namespace vers::engine {

// Runs read, which reads the file named display_name, and fails as changed
// when changed (the file's change flag, FileBytes::change_flag; none for a
// file in memory) was set before or meanwhile, whether read failed or not.
template <typename Read>
auto read_watched(const std::atomic<bool>* changed, const std::string& display_name, Read&& read) {
  const auto was_changed = [&] { return changed && changed->load(std::memory_order_acquire); };
  if (was_changed()) throw_changed_while_read(display_name);
  auto result = [&] {
    try {
      return read();
    } catch (const EngineError&) {
      if (was_changed()) throw_changed_while_read(display_name);
      throw;
    }
  }();
  if (was_changed()) throw_changed_while_read(display_name);
  return result;
}

// The reader, each of whose reads is watched so (none: the reader itself).
std::unique_ptr<Workbook> watch_for_changes(std::unique_ptr<Workbook> reader,
                                            std::shared_ptr<const std::atomic<bool>> changed,
                                            const std::string& display_name);

}  // namespace vers::engine
