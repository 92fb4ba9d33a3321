/*
 * Opens the file and takes an exclusive flock(2) on it, released when the destructor closes the
 * descriptor, then records the identity of the file actually locked.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_file.h"

namespace vers::platform {
namespace {

int lock(int fd, int operation) {
  int result;
  // flock is retried whenever a signal interrupts it.
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

ExclusiveFileLock::ExclusiveFileLock(const std::string& path, const std::function<void()>& on_wait) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) raise_in_out_error(errno, path);
  auto give_up = [&](int error) {
    ::close(fd_);
    raise_in_out_error(error, path);
  };
  // Trying without blocking first means on_wait runs only when another holder exists.
  if (lock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) give_up(errno);
    // If on_wait throws, the descriptor is closed before the exception goes on.
    try {
      if (on_wait) on_wait();
    } catch (...) {
      ::close(fd_);
      throw;
    }
    if (lock(fd_, LOCK_EX) != 0) give_up(errno);
  }
  std::optional<FileIdentity> identity = identity_of_descriptor(fd_);
  if (!identity) give_up(errno);
  file_ = *identity;
}

ExclusiveFileLock::~ExclusiveFileLock() { ::close(fd_); }

}  // namespace vers::platform
