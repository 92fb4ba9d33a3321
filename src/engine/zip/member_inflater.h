// The inflated bytes of a stored or deflated member, read from the file a
// piece of raw bytes at a time and inflated by ISA-L, with the CRC checked
// at the end.
#pragma once

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/file.h"

namespace vers::engine::zip {

class MemberInflater {
 public:
  // The member's raw bytes are the file's [offset, offset + size), and the
  // file outlives the inflater.
  MemberInflater(const io::File& file, uint64_t offset, uint64_t size, bool stored, uint32_t expected_crc,
                 std::string what);
  ~MemberInflater();
  MemberInflater(const MemberInflater&) = delete;
  MemberInflater& operator=(const MemberInflater&) = delete;

  // Up to size inflated bytes into buffer; 0 at the member's end. Throws
  // EngineError when the raw bytes are damaged.
  size_t read(char* buffer, size_t size);

 private:
  void refill();  // the next piece of raw bytes
  [[noreturn]] void fail(const std::string& detail) const;

  const io::File& file_;
  uint64_t offset_;
  uint64_t size_;
  uint64_t taken_ = 0;  // raw bytes read from the file so far
  bool stored_;
  uint32_t expected_crc_;
  uint32_t stored_crc_ = 0;  // of a stored member's bytes so far
  std::string what_;
  std::unique_ptr<inflate_state> state_;  // of a deflated member
  bool finished_ = false;
  std::vector<uint8_t> raw_;  // the piece of raw bytes being inflated
};

}  // namespace vers::engine::zip
