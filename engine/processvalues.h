// Process-wide values that the roads set before each file is coded and that
// must not change while it is. One coding at a time per process.
#pragma once

#include <cstdint>

// Compressor side, set by the create road before kavrel::init.
extern std::uint32_t packsize;       // size of the file, 0 when unknown
extern std::uint32_t packwindow;     // window size W in bytes
extern bool packprotected;           // XOR block-coder bytes and textflag with packkey
extern std::uint8_t packkey;

// Decompressor side, set by extraction before dekavrel::init.
extern std::uint32_t unpacksize;     // original size for progress; 0 for Stream entries
extern bool unpackprotected;
extern std::uint8_t unpackkey;
