#include "engine/kept_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace vers::engine {
namespace {

struct Kept {
  uint8_t* data = nullptr;
  size_t capacity = 0;
};

constexpr int kKept = 2;

std::mutex& kept_mutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: buffers may be given back during static destruction
  return *mutex;
}

Kept* kept() {
  static Kept* buffers = new Kept[kKept];
  return buffers;
}

// Fresh pages of their own, which the system hands over zeroed as they are
// first touched and takes back whole.
uint8_t* map_pages(size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(pages);
}

}  // namespace

KeptBuffer::KeptBuffer(size_t size) : size_(size) {
  {
    std::lock_guard lock(kept_mutex());
    // The smallest kept buffer that is large enough.
    Kept* best = nullptr;
    for (int i = 0; i < kKept; ++i) {
      Kept& k = kept()[i];
      if (k.data && k.capacity >= size && (!best || k.capacity < best->capacity)) best = &k;
    }
    if (best) {
      data_ = std::exchange(best->data, nullptr);
      capacity_ = std::exchange(best->capacity, 0);
      return;
    }
  }
  capacity_ = std::max<size_t>(size, 1);
  data_ = map_pages(capacity_);
  fresh_ = true;
}

void KeptBuffer::make_ready(size_t from, size_t to) {
#ifdef MADV_POPULATE_WRITE
  to = std::min(to, size_);
  if (!fresh_ || from >= to) return;
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t first = from / page * page;
  // A system that does not know the advice refuses it; the pages then come
  // as they are touched.
  ::madvise(data_ + first, to - first, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

KeptBuffer::~KeptBuffer() { give_back(); }

KeptBuffer::KeptBuffer(KeptBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), fresh_(std::exchange(other.fresh_, false)) {}

KeptBuffer& KeptBuffer::operator=(KeptBuffer&& other) noexcept {
  if (this != &other) {
    give_back();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    fresh_ = std::exchange(other.fresh_, false);
  }
  return *this;
}

// Kept in a free place, or in place of the smallest kept buffer when this
// one is larger; else freed.
void KeptBuffer::give_back() {
  if (!data_) return;
  uint8_t* freed = data_;
  size_t freed_size = capacity_;
  {
    std::lock_guard lock(kept_mutex());
    Kept* place = nullptr;
    for (int i = 0; i < kKept; ++i) {
      Kept& k = kept()[i];
      if (!k.data) {
        place = &k;
        break;
      }
      if (k.capacity < capacity_ && (!place || k.capacity < place->capacity)) place = &k;
    }
    if (place) {
      freed = place->data;
      freed_size = place->capacity;
      place->data = data_;
      place->capacity = capacity_;
    }
  }
  if (freed) ::munmap(freed, freed_size);
  data_ = nullptr;
  size_ = capacity_ = 0;
  fresh_ = false;
}

}  // namespace vers::engine
