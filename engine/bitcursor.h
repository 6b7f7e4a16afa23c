// A cursor over a byte buffer for bit strings stored most significant bit
// first, a byte's bits read and written in place. The coders' bit input and
// output, which need speed, are in bitstream.h.
#pragma once

#include <cstdint>

struct bitcursor {
  std::uint8_t* byte = nullptr;
  std::uint32_t index = 0;  // 0 is the byte's most significant bit
};

inline void startcursor(bitcursor& cursor, std::uint8_t* buffer) {
  cursor.byte = buffer;
  cursor.index = 0;
}

inline std::uint32_t readcursorbit(bitcursor& cursor) {
  std::uint32_t bit = (*cursor.byte >> (7 - cursor.index)) & 1;
  if (++cursor.index == 8) {
    cursor.index = 0;
    ++cursor.byte;
  }
  return bit;
}

// The 8 bits from the cursor on. Reads the next byte even at index 0, so the
// buffer needs one spare byte at its end.
inline std::uint8_t readcursorbyte(bitcursor& cursor) {
  std::uint32_t pair = std::uint32_t{cursor.byte[0]} << 8 | cursor.byte[1];
  ++cursor.byte;
  return static_cast<std::uint8_t>(pair >> (8 - cursor.index));
}

// Writes the low n bits of value (n <= 32), most significant first, keeping
// the other bits of the bytes it touches.
inline void writecursorbits(bitcursor& cursor, std::uint32_t value, std::uint32_t n) {
  while (n > 0) {
    std::uint32_t room = 8 - cursor.index;
    std::uint32_t take = n < room ? n : room;
    std::uint32_t bits = (value >> (n - take)) & ((1u << take) - 1);
    std::uint32_t shift = room - take;
    std::uint8_t mask = static_cast<std::uint8_t>(((1u << take) - 1) << shift);
    *cursor.byte = static_cast<std::uint8_t>((*cursor.byte & ~mask) | (bits << shift));
    n -= take;
    cursor.index += take;
    if (cursor.index == 8) {
      cursor.index = 0;
      ++cursor.byte;
    }
  }
}
