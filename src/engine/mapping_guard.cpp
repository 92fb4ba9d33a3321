#include "engine/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace vers::engine {
namespace {

// The watched mappings. The signal handler only reads them, with atomic
// loads; starting and stopping watches is serialised by a mutex.
struct Slot {
  std::atomic<uintptr_t> begin{0};  // 0: free
  std::atomic<size_t> length{0};
  std::atomic<std::atomic<bool>*> faulted{nullptr};
};

constexpr int kSlots = 64;
Slot g_slots[kSlots];
std::mutex g_mutex;
uintptr_t g_page_size = 4096;
struct sigaction g_previous {};
bool g_installed = false;

// Runs on the faulting thread. Only system calls and atomic operations
// here: a handler may do nothing else safely.
void on_sigbus(int signal, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : g_slots) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at - begin >= slot.length.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(at & ~(g_page_size - 1));
    if (::mmap(page, g_page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      if (std::atomic<bool>* flag = slot.faulted.load(std::memory_order_acquire))
        flag->store(true, std::memory_order_release);
      return;  // the read that faulted runs again and reads zeros
    }
    break;
  }
  // Not a watched mapping: whoever handled the signal before handles it.
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) {
      g_previous.sa_sigaction(signal, info, context);
      return;
    }
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    return;
  }
  // The default: end the process by the signal, as without the guard.
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

bool install_handler() {
  if (g_installed) return true;
  g_page_size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = on_sigbus;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &g_previous) != 0) return false;
  g_installed = true;
  return true;
}

}  // namespace

MappingWatch MappingWatch::start(const void* begin, size_t length, std::atomic<bool>* faulted) {
  if (!begin || length == 0 || !faulted) return {};
  std::lock_guard lock(g_mutex);
  if (!install_handler()) return {};
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.begin.load(std::memory_order_relaxed) != 0) continue;
    slot.faulted.store(faulted, std::memory_order_relaxed);
    slot.length.store(length, std::memory_order_release);
    slot.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    return MappingWatch(i);
  }
  return {};
}

MappingWatch& MappingWatch::operator=(MappingWatch&& other) noexcept {
  if (this != &other) {
    stop();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void MappingWatch::stop() {
  if (slot_ < 0) return;
  std::lock_guard lock(g_mutex);
  Slot& slot = g_slots[slot_];
  slot.begin.store(0, std::memory_order_release);
  slot.length.store(0, std::memory_order_release);
  slot.faulted.store(nullptr, std::memory_order_release);
  slot_ = -1;
}

}  // namespace vers::engine
