// A file as the file system knows it: its device and inode number. Two
// paths name the same file when their identities are equal, whatever
// links, symbolic links or spellings lead there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vers::platform {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path, symbolic links followed; nothing when
// no file can be reached there.
std::optional<FileIdentity> identity_of_path(const std::string& path);

// The identity of the file open on descriptor fd; nothing when fd is not open.
std::optional<FileIdentity> identity_of_descriptor(int fd);

}  // namespace vers::platform
