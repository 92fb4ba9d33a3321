// Key streams of RC4 blocks made ahead, on a second core, while the reader
// works on the blocks before them: the stream of one block does not depend
// on any other, so the two cores share a piece's blocks, a group of a few
// at a time, and the reader never waits for more than the group the other
// core is at.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/crypto/rc4.h"
#include "engine/crypto/rc4_key.h"

namespace vers::engine::crypto {

class KeyStreamHelper;

class KeyStreamJob {
 public:
  // The key streams of the blocks [first, first + count) under keys, which
  // must outlive the job. The helper thread, one for the process, starts on
  // them at once; on a machine of one core there is none, and every block
  // is made by the reader as it asks for it.
  KeyStreamJob(const Rc4KeyDerivation& keys, size_t first, size_t count);
  // Takes back the groups the helper has not begun, and waits for the one
  // it is at.
  ~KeyStreamJob();
  KeyStreamJob(const KeyStreamJob&) = delete;
  KeyStreamJob& operator=(const KeyStreamJob&) = delete;

  size_t first() const { return first_; }
  size_t end() const { return first_ + count_; }

  // The key stream of block, one of the job's, kRc4BlockSize bytes: made by
  // the helper, or here, when the helper has not come to its group. Null
  // when the helper is at that very group and has not finished it in a
  // few microseconds (it may have lost its core): the caller makes that
  // block itself.
  const uint8_t* block(size_t block);

 private:
  static constexpr size_t kGroup = kKeyStreamsTogether;  // blocks made together

  // For the helper thread: makes the next group nobody has begun; false
  // when every group is begun.
  bool make_next_group();
  void make_group(size_t group);

  const Rc4KeyDerivation& keys_;
  size_t first_;
  size_t count_;
  size_t groups_;
  std::unique_ptr<uint8_t[]> streams_;  // not cleared: every byte is made before it is read
  std::unique_ptr<std::atomic<bool>[]> made_;  // by group
  std::atomic<size_t> next_group_{0};          // the first group nobody has begun
  KeyStreamHelper* helper_ = nullptr;          // none: no helper thread
  std::atomic<int> helper_at_work_{0};         // the helper holds the job

  friend class KeyStreamHelper;
};

}  // namespace vers::engine::crypto
