// The compressor's sliding window in Normal framing: W bytes of history with
// the current block behind them, the pair tables and links through which the
// match finder reaches earlier occurrences, and the window's byte counts,
// kept up block by block as the decompressor keeps its own.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bitcost.h"
#include "engine/blockview.h"
#include "engine/slidingwindow.h"

class compressorwindow {
 public:
  // Buffers for a window of windowsize bytes; false, keeping none, when
  // memory is short.
  bool allocate(std::uint32_t windowsize);
  void release();

  // The history in front of a file: zero bytes in which the pair (0, 0) was
  // last seen at position 62 of block 0, and every count 1. Needs a window
  // of at least 64 bytes.
  void setup();
  // The block takes its place at W .. W + 63.
  void place(const std::uint8_t* block);
  // Pair tables, links and counts for the block in place, block number
  // `blocknumber` of the file; then the window moves on by one block.
  void keep(std::uint32_t blocknumber);

  windowview view() const {
    return {windowbuffer.at(), linkbuffer.at(), pairs.get(), windowcounts, windowsize};
  }

 private:
  std::uint32_t windowsize = 0;
  slidingbuffer<std::uint8_t> windowbuffer;
  slidingbuffer<std::uint32_t> linkbuffer;
  std::unique_ptr<pairentry[]> pairs;  // first byte x 256 + second
  std::uint32_t windowcounts[256] = {};
};
