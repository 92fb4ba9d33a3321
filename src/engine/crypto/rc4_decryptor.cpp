#include "engine/crypto/rc4_decryptor.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "engine/crypto/encrypted_spans.h"
#include "engine/crypto/key_stream_job.h"

namespace vers::engine::crypto {
namespace {

// Blocks whose key streams are made together: streams made four at a time
// cost about half of four made one after the other (see rc4_key_streams),
// and only the last few of a range may be left to be made alone.
constexpr size_t kBlocksAtOnce = 16;
// Blocks made ahead are held in jobs of at most this many blocks, and at
// most kJobsHeld jobs at once: the memory stays bounded (1 MB) however long
// the pieces expected, and a long piece gets its next job as the reader
// nears the end of the last one.
constexpr size_t kJobBlocks = 256;
constexpr size_t kJobsHeld = 4;
// Fewer blocks than this are made by the reader alone: starting the helper
// thread, and ending the process with it, costs a small workbook more than
// its whole decryption.
constexpr size_t kWorthAHelper = 32;

class Rc4Decryptor : public StreamDecryptor {
 public:
  explicit Rc4Decryptor(Rc4KeyDerivation keys) : keys_(std::move(keys)) {}

  // The blocks of [from, to) not held yet are handed to the helper thread
  // (see KeyStreamJob), as far as one job holds, when they are worth it.
  void expect(size_t from, size_t to) override {
    if (from >= to) return;
    size_t first = from / kRc4BlockSize;
    const size_t end = (to - 1) / kRc4BlockSize + 1;
    for (const Job& job : jobs_)
      if (first >= job.made->first() && first < job.made->end()) first = job.made->end();
    if (first < end && end - first >= kWorthAHelper) start_job(first, end);
  }

  // A few blocks at a time: their key streams are made, zeroed over the
  // bytes in the clear, and XORed into the data, which copies those bytes
  // as they are. The key streams stay small enough for the first-level
  // cache.
  void decrypt(std::span<const uint8_t> in, std::span<uint8_t> out, size_t from, size_t to) override {
    to = std::min({to, in.size(), out.size()});
    EncryptedSpans spans(in, from, to);
    for (size_t begin = from; begin < to;) {
      const size_t first = begin / kRc4BlockSize;
      const size_t last = std::min(first + kBlocksAtOnce, (to - 1) / kRc4BlockSize + 1);
      const size_t end = std::min(to, last * kRc4BlockSize);
      make_key_streams(first, last);
      uint8_t* key = streams_.data() + (begin - first * kRc4BlockSize);
      spans.clear_in(begin, end, key);
      const uint8_t* source = in.data() + begin;
      uint8_t* target = out.data() + begin;
      for (size_t n = 0; n < end - begin; ++n) target[n] = source[n] ^ key[n];
      begin = end;
    }
  }

 private:
  // The key streams of the blocks [first, last) into streams_: those
  // made ahead are taken from their job, the others made here, together.
  // The last block's is kept: pieces decrypted one after the other share
  // the block where one ends and the next begins.
  void make_key_streams(size_t first, size_t last) {
    size_t count = 0;  // made here
    for (size_t block = first; block < last; ++block) {
      const std::span<uint8_t> out(streams_.data() + (block - first) * kRc4BlockSize, kRc4BlockSize);
      if (block == kept_block_) {
        std::copy(kept_.begin(), kept_.end(), out.begin());
      } else if (!take_made_ahead(block, out)) {
        blocks_[count] = block;
        outs_[count++] = out;
      }
    }
    keys_.key_streams(std::span(blocks_).first(count), std::span(outs_).first(count));
    const auto last_stream = streams_.begin() + ptrdiff_t((last - 1 - first) * kRc4BlockSize);
    std::copy(last_stream, last_stream + kRc4BlockSize, kept_.begin());
    kept_block_ = last - 1;
  }

  // Copies the block's key stream from the job that holds it; false when
  // none does (or its maker is held up). A job is let go once its last
  // block is taken; nearing its end, the next job of the piece expected is
  // started, when the piece goes on.
  bool take_made_ahead(size_t block, std::span<uint8_t> out) {
    const auto holds = [block](const Job& job) { return block >= job.made->first() && block < job.made->end(); };
    const auto found = std::find_if(jobs_.begin(), jobs_.end(), holds);
    if (found == jobs_.end()) return false;
    const uint8_t* made = found->made->block(block);
    if (made) std::copy(made, made + kRc4BlockSize, out.begin());
    const size_t job_end = found->made->end();
    const size_t piece_end = found->piece_end;
    const bool next_started = std::any_of(jobs_.begin(), jobs_.end(), [job_end](const Job& job) {
      return job.made->first() == job_end;
    });
    if (block + 1 == job_end) jobs_.erase(found);
    if (job_end < piece_end && block + kJobBlocks / 4 >= job_end && !next_started) start_job(job_end, piece_end);
    return made != nullptr;
  }

  // A job of the blocks from first on, up to piece_end or as many as a job
  // holds; the oldest job goes when too many are held.
  void start_job(size_t first, size_t piece_end) {
    if (jobs_.size() == kJobsHeld) jobs_.pop_front();
    const size_t count = std::min(kJobBlocks, piece_end - first);
    jobs_.push_back(Job{std::make_unique<KeyStreamJob>(keys_, first, count), piece_end});
  }

  struct Job {
    std::unique_ptr<KeyStreamJob> made;
    size_t piece_end;  // the block after the piece expected, which may take several jobs
  };

  Rc4KeyDerivation keys_;
  std::array<uint8_t, kBlocksAtOnce * kRc4BlockSize> streams_{};
  std::array<uint8_t, kRc4BlockSize> kept_{};
  size_t kept_block_ = SIZE_MAX;
  std::array<size_t, kBlocksAtOnce> blocks_{};  // made here, with their outs
  std::array<std::span<uint8_t>, kBlocksAtOnce> outs_;
  // After keys_, which they use: they go first.
  std::deque<Job> jobs_;
};

}  // namespace

std::unique_ptr<StreamDecryptor> rc4_stream_decryptor(Rc4KeyDerivation keys) {
  return std::make_unique<Rc4Decryptor>(std::move(keys));
}

}  // namespace vers::engine::crypto
