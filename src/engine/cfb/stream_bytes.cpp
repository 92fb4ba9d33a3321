#include "engine/cfb/stream_bytes.h"

#include <algorithm>

namespace vers::engine::cfb {
namespace {

// What was read is kept by chunk; the chunks of one load that were never
// read are read in one go for each piece of the file they lie in.
constexpr size_t kChunk = size_t{64} << 10;

}  // namespace

struct StreamBytes::FileSource {
  io::File file;
  std::vector<FilePiece> pieces;
  std::vector<size_t> piece_starts;  // where each piece begins in the stream
  std::vector<bool> read;            // by chunk

  // Reads the stream's bytes [from, to) into out + from.
  void read_range(uint8_t* out, size_t from, size_t to) const {
    size_t i = static_cast<size_t>(std::upper_bound(piece_starts.begin(), piece_starts.end(), from) -
                                   piece_starts.begin()) - 1;
    for (; from < to && i < pieces.size(); ++i) {
      const size_t within = from - piece_starts[i];
      const size_t take = std::min(pieces[i].length - within, to - from);
      file.read(pieces[i].offset + within, std::span<uint8_t>(out + from, take));
      from += take;
    }
  }
};

StreamBytes::StreamBytes(std::vector<uint8_t> bytes) : own_(std::move(bytes)), data_(own_.data()), size_(own_.size()) {}

StreamBytes::StreamBytes(io::File file, std::vector<FilePiece> pieces)
    : source_(std::make_unique<FileSource>(FileSource{std::move(file), std::move(pieces), {}, {}})) {
  for (const FilePiece& piece : source_->pieces) {
    source_->piece_starts.push_back(size_);
    size_ += piece.length;
  }
  // Not zeroed: every byte is read from the file before it is looked at.
  buffer_.reset(new uint8_t[size_]);
  data_ = buffer_.get();
  source_->read.assign((size_ + kChunk - 1) / kChunk, false);
}

StreamBytes::StreamBytes(StreamBytes&&) noexcept = default;
StreamBytes& StreamBytes::operator=(StreamBytes&&) noexcept = default;
StreamBytes::~StreamBytes() = default;

void StreamBytes::load(size_t from, size_t to) {
  if (!source_) return;
  to = std::min(to, size_);
  if (from >= to) return;
  std::vector<bool>& read = source_->read;
  for (size_t chunk = from / kChunk, last = (to - 1) / kChunk; chunk <= last;) {
    if (read[chunk]) {
      ++chunk;
      continue;
    }
    size_t end = chunk;
    while (end <= last && !read[end]) ++end;
    source_->read_range(data_, chunk * kChunk, std::min(end * kChunk, size_));
    std::fill(read.begin() + ptrdiff_t(chunk), read.begin() + ptrdiff_t(end), true);
    chunk = end;
  }
}

}  // namespace vers::engine::cfb
