// Memory for a workbook's bytes that outlives the workbook: given back, it is
// kept for the next one. Every fresh page of memory costs the system a page
// fault and a page cleared; a process that checks one workbook after another
// reads each into pages that are there already. Memory then stays at the
// largest workbook's size. Two buffers are kept, for two workbooks open at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vers::engine {

class KeptBuffer {
 public:
  KeptBuffer() = default;
  // At least size bytes: a new buffer reads as zeros, a kept one holds what
  // the workbook before left in it. Throws std::bad_alloc when the memory
  // cannot be had.
  explicit KeptBuffer(size_t size);
  ~KeptBuffer();  // gives the buffer back
  KeptBuffer(KeptBuffer&& other) noexcept;
  KeptBuffer& operator=(KeptBuffer&& other) noexcept;
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;

  uint8_t* data() const { return data_; }
  std::span<uint8_t> bytes() const { return {data_, size_}; }

  // Readies the bytes [from, to) for writing. A new buffer's pages are then
  // made in one call, rather than by a fault at every page as it is
  // written: in a fresh process, those faults are a large part of the cost
  // of filling it. A kept buffer's pages are there already.
  void make_ready(size_t from, size_t to);

 private:
  void give_back();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;      // asked for
  size_t capacity_ = 0;  // held
  bool fresh_ = false;   // new, not kept
};

}  // namespace vers::engine
