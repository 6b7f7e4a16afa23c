// Pictures kept as data of a module: device-independent bitmaps of 24 bits
// per pixel, uncompressed, rows stored bottom-up, each row padded to a
// multiple of 4 bytes, pixels as blue, green, red.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct picture {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> bits;  // stride() * height bytes

  static constexpr int bitsperpixel = 24;
  constexpr std::size_t stride() const { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }
  // The colour at (x, y), y counted from the top, as 0xRRGGBB.
  constexpr std::uint32_t colour(int x, int y) const {
    std::size_t at = static_cast<std::size_t>(height - 1 - y) * stride() + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{bits[at + 2]} << 16 | std::uint32_t{bits[at + 1]} << 8 | bits[at];
  }
};

constexpr std::size_t picturebytes(int width, int height) {
  return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4 * static_cast<std::size_t>(height);
}

// The bits of a `width` x `height` picture whose colour at (x, y), y from
// the top, is draw(x, y) as 0xRRGGBB; padding bytes are 0.
template <int width, int height, typename drawing>
constexpr std::array<std::uint8_t, picturebytes(width, height)> paintpicture(drawing draw) {
  std::array<std::uint8_t, picturebytes(width, height)> bits{};
  constexpr std::size_t stride = picturebytes(width, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = draw(x, y);
      std::size_t at = static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
      bits[at] = static_cast<std::uint8_t>(rgb);
      bits[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
      bits[at + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  return bits;
}
