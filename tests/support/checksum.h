// A 64-bit FNV-1a checksum, for recording known outputs compactly.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size,
                             std::uint64_t hash = 0xCBF29CE484222325u) {
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3u;
  return hash;
}

template <class container>
std::uint64_t fnv1a64(const container& data) {
  return fnv1a64(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}
