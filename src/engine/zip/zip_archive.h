// A zip archive read from its file: its member names and each member as a
// stream of inflated bytes. minizip reads the directory; a member's raw
// bytes are read from the file a piece at a time and inflated here. Every
// limit that protects the program from a hostile archive is enforced here:
// the number of members, the place of each member's bytes inside the
// archive, and the inflated size of each member.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/file.h"

namespace vers::engine::zip {

class MemberInflater;
class MemberStream;

// True when the bytes begin like a zip archive (a local file header, or the
// end record of an empty archive).
bool looks_like_zip(std::span<const uint8_t> bytes);

class Archive {
 public:
  // Reads the archive's directory. Throws EngineError naming the file when
  // it is not a readable zip archive or exceeds the limits.
  explicit Archive(io::File file);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const std::string& display_name() const { return file_.name(); }

  // Member names as stored, in directory order.
  const std::vector<std::string>& member_names() const { return names_; }

  // True when the archive has a member of that name (ASCII case ignored, a
  // leading '/' ignored, '\\' taken for '/').
  bool contains(std::string_view name) const;

  // Opens a member for streaming from its beginning. Throws EngineError
  // when it is missing, encrypted, compressed by a method other than
  // deflate, or lies outside the archive.
  std::unique_ptr<MemberStream> open(std::string_view name) const;

  // The whole member, refused (EngineError) when it inflates past max_bytes.
  // For small members only (the mimetype, relationships).
  std::string read_small(std::string_view name, size_t max_bytes) const;

 private:
  struct Entry;
  class Directory;
  int64_t find(std::string_view name) const;

  io::File file_;
  std::unique_ptr<Directory> directory_;
  std::vector<std::string> names_;
  std::vector<Entry> entries_;
};

// The inflated bytes of one member, read in pieces. It stops with an
// EngineError when the member inflates past its bound: so many times its
// stored size (deflate cannot do better than about 1032:1), and never
// past limits::kMaxInflatedBytes.
class MemberStream {
 public:
  ~MemberStream();
  MemberStream(const MemberStream&) = delete;
  MemberStream& operator=(const MemberStream&) = delete;

  // Reads up to size bytes into buffer; returns 0 at the member's end.
  size_t read(char* buffer, size_t size);

  // Inflated bytes read so far.
  uint64_t position() const { return position_; }

  // What messages call this member: «file» (часть «member»).
  const std::string& what() const { return what_; }

 private:
  friend class Archive;
  MemberStream(std::unique_ptr<MemberInflater> inflater, uint64_t bound, std::string what);

  std::unique_ptr<MemberInflater> inflater_;
  uint64_t bound_;
  uint64_t position_ = 0;
  std::string what_;
};

}  // namespace vers::engine::zip
