// An exclusive lock on a file, so that one writer at a time writes it: the
// lock is taken when the object is made and released when it goes.
#pragma once

#include <functional>
#include <string>

#include "platform/file_identity.h"

namespace vers::platform {

class ExclusiveFileLock {
 public:
  // Opens the file at path for writing, creating it empty when missing (an
  // existing file is left as it is), and locks it with flock(2). While
  // another holds the lock, calls on_wait once and waits for it. A failure
  // to open or lock raises InOutError and leaves the file as it was.
  ExclusiveFileLock(const std::string& path, const std::function<void()>& on_wait);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // The file locked: a path that names another file now does not name it.
  const FileIdentity& file() const { return file_; }

 private:
  int fd_ = -1;
  FileIdentity file_;
};

}  // namespace vers::platform
