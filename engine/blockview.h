// What the compressor's driver hands its block methods: the block being
// coded (currentblock), the sliding window behind it in Normal framing
// (windowview) and the input after it, from which the runs model may
// continue the block's last run (runcontinuation). The methods read these
// and keep their own state; none of them sees the driver.
#pragma once

#include <cstdint>

#include "engine/bitcost.h"
#include "engine/bytestreams.h"
#include "engine/packedstream.h"

struct currentblock {
  std::uint8_t block[blockbytes] = {};
  // Which byte values occur in the block: v at bit 7 - v % 8 of present[v / 8].
  std::uint8_t present[32] = {};
  std::uint32_t blocknumber = 0;  // the first block of a file is 1
  bool noprobability = false;
  bool streammode = false;

  // Sets present from the block's bytes.
  void markpresent() {
    for (std::uint8_t& flags : present) flags = 0;
    for (std::uint8_t byte : block) present[byte >> 3] |= static_cast<std::uint8_t>(0x80 >> (byte & 7));
  }
  // Bit `index` of the block's 512, bit 7 of byte 0 first.
  std::uint32_t cellbit(std::uint32_t index) const { return (block[index >> 3] >> (7 - (index & 7))) & 1; }
  // Normal framing, the only one with a window and match finding.
  bool haswindow() const { return !noprobability && !streammode; }
};

// The compressor's sliding window in Normal framing, read-only. window[0 ..
// W - 1] is the history, window[W .. W + 63] the current block; links[p] is
// the distance back from the pair that starts at p to the previous start of
// the same pair, W + 128 when there is none; pairs holds each byte pair's
// last occurrence; windowcounts is 1 + the count of each byte value in the
// history that came from the input.
struct windowview {
  const std::uint8_t* window = nullptr;
  const std::uint32_t* links = nullptr;
  const pairentry* pairs = nullptr;  // first byte x 256 + second
  const std::uint32_t* windowcounts = nullptr;
  std::uint32_t windowsize = 0;  // W
};

// The input after the block. The driver gives where it stands and how many
// bytes a continuation may take at most; the runs model's cost takes the
// bytes that repeat the block's last one when there are at least 4, leaving
// the input just after them, and says how many (readahead) and whether the
// input ended among them. The driver gives them back when another coding
// wins.
struct runcontinuation {
  sourcereader* input = nullptr;
  std::uint32_t limit = 0;
  std::uint32_t readahead = 0;  // 0, or at least 4
  bool inputended = false;
};
