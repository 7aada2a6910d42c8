// Key order shared by the value model and the reader: both tell whether
// members already stand in ascending order, comparing key prefixes first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::json::detail {

// The first eight bytes of a key as a big-endian number (zeros after its
// end): comparing these settles most comparisons of keys at once.
inline std::uint64_t key_prefix(std::string_view key) {
  if (key.size() >= 8) {
    std::uint64_t x;
    std::memcpy(&x, key.data(), sizeof x);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    return x;
  }
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return prefix;
}

// Byte order of keys, with the prefixes already taken.
inline bool key_before(std::uint64_t prefix_a, std::string_view a, std::uint64_t prefix_b,
                       std::string_view b) {
  if (prefix_a != prefix_b) return prefix_a < prefix_b;
  return a < b;
}

}  // namespace corvane::json::detail
