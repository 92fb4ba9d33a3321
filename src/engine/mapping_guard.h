// Keeps the process alive when a file it has mapped is cut short by another
// program while it is being read. Touching a page of a mapping past the
// file's new end raises SIGBUS, which would end the process; inside a
// watched mapping, the guard puts a page of zeros in that place instead and
// sets the flag the watch was started with, so the reader goes on over
// zeros (every read stays within the mapping) and its caller, looking at the
// flag afterwards, reports that the file changed while it was read.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace vers::engine {

class MappingWatch {
 public:
  MappingWatch() = default;  // watches nothing

  // Watches the mapped bytes [begin, begin + length); a page lost there
  // sets *faulted, which must outlive the watch. Watches nothing when every
  // place for a watch is taken (64 mappings at once), or the system refuses
  // the signal handler: that mapping is then unguarded.
  static MappingWatch start(const void* begin, size_t length, std::atomic<bool>* faulted);

  // Stops watching (nothing when not watching): before the mapping is
  // unmapped, and before the flag goes.
  void stop();

  MappingWatch(MappingWatch&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
  MappingWatch& operator=(MappingWatch&& other) noexcept;
  MappingWatch(const MappingWatch&) = delete;
  MappingWatch& operator=(const MappingWatch&) = delete;
  ~MappingWatch() { stop(); }

 private:
  explicit MappingWatch(int slot) : slot_(slot) {}
  int slot_ = -1;
};

}  // namespace vers::engine
