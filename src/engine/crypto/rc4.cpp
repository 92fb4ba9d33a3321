#include "engine/crypto/rc4.h"

#include <algorithm>
#include <utility>

namespace vers::engine::crypto {

Rc4::Rc4(std::span<const uint8_t> key) {
  for (size_t n = 0; n < state_.size(); ++n) state_[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  size_t k = 0;
  for (size_t n = 0; n < state_.size(); ++n) {
    j = static_cast<uint8_t>(j + state_[n] + key[k]);
    std::swap(state_[n], state_[j]);
    if (++k == key.size()) k = 0;
  }
}

// The loops work on local copies of the indices: the data may be any byte
// in memory, so the compiler could not otherwise keep them in registers.
void Rc4::apply(std::span<uint8_t> data) {
  uint8_t i = i_, j = j_;
  uint8_t* s = state_.data();
  for (uint8_t& byte : data) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    byte ^= s[static_cast<uint8_t>(si + sj)];
  }
  i_ = i;
  j_ = j;
}

namespace {

// Four streams in one loop; keys and out hold four each.
void four_key_streams(const std::span<const uint8_t>* keys, const std::span<uint8_t>* out) {
  constexpr size_t N = kKeyStreamsTogether;
  std::array<std::array<uint8_t, 256>, N> s;
  for (size_t n = 0; n < 256; ++n)
    for (size_t k = 0; k < N; ++k) s[k][n] = static_cast<uint8_t>(n);
  std::array<uint8_t, N> j{};
  const size_t key_size = keys[0].size();
  size_t at = 0;
  for (size_t n = 0; n < 256; ++n) {
    for (size_t k = 0; k < N; ++k) {
      j[k] = static_cast<uint8_t>(j[k] + s[k][n] + keys[k][at]);
      std::swap(s[k][n], s[k][j[k]]);
    }
    if (++at == key_size) at = 0;
  }
  j = {};
  uint8_t i = 0;
  const size_t length = out[0].size();
  for (size_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    for (size_t k = 0; k < N; ++k) {
      const uint8_t si = s[k][i];
      j[k] = static_cast<uint8_t>(j[k] + si);
      const uint8_t sj = s[k][j[k]];
      s[k][i] = sj;
      s[k][j[k]] = si;
      out[k][n] = s[k][static_cast<uint8_t>(si + sj)];
    }
  }
}

// The four streams from first on; when fewer are left, the first key again
// fills the idle places, written to the first's out as well: the same
// bytes, lane by lane, so nothing is allocated for them.
void group_of_four(std::span<const std::span<const uint8_t>> keys, std::span<const std::span<uint8_t>> out,
                   size_t first) {
  constexpr size_t N = kKeyStreamsTogether;
  const size_t count = std::min(N, keys.size() - first);
  std::array<std::span<const uint8_t>, N> group_keys;
  std::array<std::span<uint8_t>, N> group_out;
  for (size_t k = 0; k < N; ++k) {
    group_keys[k] = keys[first + (k < count ? k : 0)];
    group_out[k] = out[first + (k < count ? k : 0)];
  }
  four_key_streams(group_keys.data(), group_out.data());
}

void one_alone(std::span<const uint8_t> key, std::span<uint8_t> out) {
  if (key.empty()) return;
  std::fill(out.begin(), out.end(), 0);
  Rc4(key.first(std::min<size_t>(key.size(), 256))).apply(out);
}

// Whether the keys can be made in groups: of one length, 1 to 256 bytes,
// with outs of one size.
bool fit_for_groups(std::span<const std::span<const uint8_t>> keys, std::span<const std::span<uint8_t>> out) {
  if (keys.empty() || keys[0].empty() || keys[0].size() > 256) return false;
  for (size_t k = 1; k < keys.size(); ++k)
    if (keys[k].size() != keys[0].size() || out[k].size() != out[0].size()) return false;
  return true;
}

}  // namespace

void rc4_key_streams(std::span<const std::span<const uint8_t>> keys, std::span<const std::span<uint8_t>> out) {
  keys = keys.first(std::min(keys.size(), out.size()));
  if (!fit_for_groups(keys, out)) {
    for (size_t k = 0; k < keys.size(); ++k) one_alone(keys[k], out[k]);
    return;
  }
  // Three left over cost less as a group with one idle place than alone.
  for (size_t first = 0; first < keys.size();) {
    if (keys.size() - first >= 3) {
      group_of_four(keys, out, first);
      first += 4;
    } else {
      one_alone(keys[first], out[first]);
      ++first;
    }
  }
}

}  // namespace vers::engine::crypto
