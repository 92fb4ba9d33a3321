#include "engine/crypto/key_stream_job.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>


namespace vers::engine::crypto {
namespace {

using Clock = std::chrono::steady_clock;

// Jobs come in bursts (a sheet, then the string table's records one after
// the other as texts are read): after one, the helper watches for the next
// for a while rather than sleeping, since waking a sleeping thread can take
// longer than a job.
constexpr auto kWatchForJobs = std::chrono::microseconds(20);
// How long the reader waits for the group the helper is at before it makes
// the block itself: a group takes a few microseconds.
constexpr auto kWaitForGroup = std::chrono::microseconds(30);

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Watches until done() holds or the time is up; whether it holds.
template <typename Done>
bool watch(Done&& done, Clock::duration limit) {
  const Clock::time_point until = Clock::now() + limit;
  for (;;) {
    for (int n = 0; n < 64; ++n) {
      if (done()) return true;
      pause();
    }
    if (Clock::now() >= until) return done();
  }
}

// The cores the process may run on but the caller's own.
bool other_cores(cpu_set_t& cores, int& callers) {
  callers = sched_getcpu();
  CPU_ZERO(&cores);
  if (callers < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0 || !CPU_ISSET(callers, &cores)) return false;
  CPU_CLR(callers, &cores);
  return CPU_COUNT(&cores) > 0;
}

}  // namespace

// The one helper thread of the process. It is kept off the core of the
// thread that hands it work: the system would otherwise often queue it
// there, behind that busy thread, until it next balances its cores, which
// can take milliseconds.
class KeyStreamHelper {
 public:
  // The helper, started when first asked for; null on a machine of one
  // core, or when no thread can be started. Never destroyed: a thread that
  // waits for work ends with the process.
  static KeyStreamHelper* get() {
    static std::mutex starting;
    static KeyStreamHelper* helper = nullptr;
    static pid_t started_in = 0;
    std::lock_guard lock(starting);
    // A child process does not inherit the thread: it starts its own.
    if (!helper || started_in != getpid()) {
      helper = nullptr;
      started_in = getpid();
      cpu_set_t cores;
      int callers = -1;
      if (!other_cores(cores, callers)) return nullptr;
      auto* made = new KeyStreamHelper;
      made->callers_core_ = callers;
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores);
      const int started = pthread_create(&made->thread_, &attributes, &KeyStreamHelper::main, made);
      pthread_attr_destroy(&attributes);
      if (started != 0) {
        delete made;
        return nullptr;
      }
      helper = made;
    }
    return helper;
  }

  void hand_over(KeyStreamJob* job) {
    {
      std::lock_guard lock(mutex_);
      keep_off_callers_core();
      jobs_.push_back(job);
      handed_over_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_one();
  }

  // The job is not to be begun again; the group the helper is at may still
  // be under way (see KeyStreamJob::helper_at_work_).
  void take_back(KeyStreamJob* job) {
    std::lock_guard lock(mutex_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
  }

 private:
  static void* main(void* self) {
    static_cast<KeyStreamHelper*>(self)->run();
    return nullptr;
  }

  void keep_off_callers_core() {
    if (sched_getcpu() == callers_core_) return;
    cpu_set_t cores;
    int callers = -1;
    if (other_cores(cores, callers) && pthread_setaffinity_np(thread_, sizeof cores, &cores) == 0)
      callers_core_ = callers;
  }

  void run() {
    bool worked = false;  // since the helper last slept
    for (;;) {
      KeyStreamJob* job = nullptr;
      {
        std::unique_lock lock(mutex_);
        if (jobs_.empty() && worked) {
          const size_t seen = handed_over_.load(std::memory_order_acquire);
          lock.unlock();
          watch([&] { return handed_over_.load(std::memory_order_acquire) != seen; }, kWatchForJobs);
          lock.lock();
          worked = false;
        }
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = jobs_.front();
        job->helper_at_work_.fetch_add(1);  // under the mutex: the job cannot go before this ends
      }
      worked = true;
      if (!job->make_next_group()) take_back(job);
      job->helper_at_work_.fetch_sub(1, std::memory_order_release);  // the job may go from here on
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<KeyStreamJob*> jobs_;
  std::atomic<size_t> handed_over_{0};
  pthread_t thread_{};
  int callers_core_ = -1;
};

KeyStreamJob::KeyStreamJob(const Rc4KeyDerivation& keys, size_t first, size_t count)
    : keys_(keys),
      first_(first),
      count_(count),
      groups_((count + kGroup - 1) / kGroup),
      streams_(new uint8_t[count * kRc4BlockSize]),
      made_(new std::atomic<bool>[groups_]) {
  for (size_t g = 0; g < groups_; ++g) made_[g].store(false, std::memory_order_relaxed);
  if (count > 0) helper_ = KeyStreamHelper::get();
  if (helper_) helper_->hand_over(this);
}

KeyStreamJob::~KeyStreamJob() {
  if (!helper_) return;
  next_group_.store(groups_);
  helper_->take_back(this);
  while (helper_at_work_.load(std::memory_order_acquire) > 0) pause();
}

const uint8_t* KeyStreamJob::block(size_t block) {
  const size_t group = (block - first_) / kGroup;
  const auto made = [&] { return made_[group].load(std::memory_order_acquire); };
  while (!made()) {
    const size_t next = next_group_.fetch_add(1);
    if (next < groups_) {
      make_group(next);
      continue;
    }
    // The helper is at this group.
    if (!watch(made, kWaitForGroup)) return nullptr;
  }
  return streams_.get() + (block - first_) * kRc4BlockSize;
}

bool KeyStreamJob::make_next_group() {
  const size_t next = next_group_.fetch_add(1);
  if (next >= groups_) return false;
  make_group(next);
  return true;
}

void KeyStreamJob::make_group(size_t group) {
  const size_t begin = group * kGroup;
  const size_t count = std::min(kGroup, count_ - begin);
  std::array<size_t, kGroup> blocks;
  std::array<std::span<uint8_t>, kGroup> outs;
  for (size_t k = 0; k < count; ++k) {
    blocks[k] = first_ + begin + k;
    outs[k] = std::span<uint8_t>(streams_.get() + (begin + k) * kRc4BlockSize, kRc4BlockSize);
  }
  keys_.key_streams(std::span(blocks).first(count), std::span(outs).first(count));
  made_[group].store(true, std::memory_order_release);
}

}  // namespace vers::engine::crypto
