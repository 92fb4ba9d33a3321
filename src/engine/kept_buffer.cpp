#include "engine/kept_buffer.h"

#include <mutex>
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
  data_ = new uint8_t[size == 0 ? 1 : size];
  capacity_ = size;
}

KeptBuffer::~KeptBuffer() { give_back(); }

KeptBuffer::KeptBuffer(KeptBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

KeptBuffer& KeptBuffer::operator=(KeptBuffer&& other) noexcept {
  if (this != &other) {
    give_back();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

// Kept in a free place, or in place of the smallest kept buffer when this
// one is larger; else freed.
void KeptBuffer::give_back() {
  if (!data_) return;
  uint8_t* freed = data_;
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
      place->data = data_;
      place->capacity = capacity_;
    }
  }
  delete[] freed;
  data_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace vers::engine
