// A workbook read through a mapping of its file. When another program cuts
// the file short meanwhile, the lost pages read as zeros (see MappingWatch):
// whatever the reader made of them, a failure or values, is not trusted,
// and every call that saw the change fails saying that the file changed
// while it was read.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/workbook.h"

namespace vers::engine {

// The reader, watched through the file's change flag (FileBytes::change_flag).
std::unique_ptr<Workbook> watch_for_changes(std::unique_ptr<Workbook> reader,
                                            std::shared_ptr<const std::atomic<bool>> changed,
                                            const std::string& display_name);

}  // namespace vers::engine
