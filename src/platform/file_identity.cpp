/*
 * Reads a file's device and inode with stat(2) for a path or fstat(2) for a descriptor, returning
 * nothing when the call fails.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace vers::platform {
namespace {

FileIdentity identity(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity(st);
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity(st);
}

}  // namespace vers::platform
