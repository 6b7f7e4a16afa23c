// Process-wide values that the roads set before each file is coded and that
// must not change while it is. One coding at a time per process.
#pragma once

#include <cstdint>

// The largest window a file can be coded with; the 16-bit stored field holds it as 0.
inline constexpr std::uint32_t windowlimit = 65536;

// Compressor side, set by the create road before kavrel::init.
extern std::uint32_t packsize;       // size of the file, 0 when unknown
extern std::uint32_t packwindow;     // window size W in bytes
extern bool packprotected;           // XOR block-coder bytes and textflag with packkey
extern std::uint8_t packkey;

// Decompressor side, set by extraction before dekavrel::init.
extern std::uint32_t unpacksize;     // original size for progress; 0 for Stream entries
extern bool unpackprotected;
extern std::uint8_t unpackkey;
