// What every part of the packed stream shares: the block and window sizes,
// the method flags of a file, the values a coding is run with, and the cost
// protocol of the block methods. Each number is defined here once.
#pragma once

#include <cstdint>

// The block coder codes 64-byte blocks, 512 bits each.
inline constexpr std::uint32_t blockbytes = 64;
inline constexpr std::uint32_t blockbitcount = 8 * blockbytes;

// Windows: the default, the largest (the 16-bit stored field holds it as
// 0), and the smallest the compressor's set-up in front of a file needs.
inline constexpr std::uint32_t defaultwindow = 16384;
inline constexpr std::uint32_t windowlimit = 65536;
inline constexpr std::uint32_t smallestwindow = blockbytes;

// The grid probe's 64 rows by 256 columns.
inline constexpr std::uint32_t gridbytes = blockbytes * 256;

// A method's cost when it cannot code the block; a method is taken only at
// `takenlimit` bits or less, 5 bits below the 512 of the block itself.
inline constexpr std::uint32_t notapplicable = blockbitcount + 1;
inline constexpr std::uint32_t takenlimit = blockbitcount - 5;

// Every block method and sub-model has one entry point with a mode: `cost`
// returns the exact bit count that `code` writes for the current block, or
// `notapplicable`; `code` writes it and returns its length.
enum class methodmode { cost, code };

// The method flags of one file. Normal mode means neither noprobability nor
// streammode.
struct codingflags {
  bool textmode = false;       // "-d1": the text coder codes the file (unless streammode)
  bool streammode = false;     // "-m1": Stream framing, no window
  bool noprobability = false;  // "-c1": no window, no match finding
};

// True when the compressor refuses `window` for a file of these flags: a
// block-coded file with a window (Normal mode, not the text coder) needs
// at least `smallestwindow` bytes.
constexpr bool windowtoosmall(std::uint32_t window, codingflags flags) {
  return !flags.textmode && !flags.streammode && !flags.noprobability && window < smallestwindow;
}

// What the create road gives the compressor for one file.
struct packvalues {
  std::uint32_t packsize = 0;  // size of the file, 0 when unknown
  std::uint32_t packwindow = defaultwindow;
  bool packprotected = false;  // XOR block-coder bytes and the textflag with packkey
  std::uint8_t packkey = 0;
};

// What extraction gives the decompressor for one entry.
struct unpackvalues {
  std::uint32_t unpacksize = 0;  // original size for progress; 0 for Stream entries
  bool unpackprotected = false;
  std::uint8_t unpackkey = 0;
};
