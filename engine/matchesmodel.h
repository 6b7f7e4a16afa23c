// The matches model, a sub-model of `modelled` that codes a block as matches
// into the sliding window (position, distance, length) and literals, in the
// Huffman code of the window's byte counts or in 8 bits, and its match
// finder. Only Normal framing keeps the window it needs. The distance code
// is in distancecodes.h, the Huffman code in huffman.h.
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/blockview.h"
#include "engine/huffman.h"
#include "engine/packedstream.h"
#include "engine/quadindex.h"
#include "engine/status.h"

struct matchesencoder {
  // Before the cost of every block of a file, from block 1 on: rebuilds the
  // Huffman code from the window's counts at block 1 and every fourth block,
  // then finds the block's matches.
  void prepare(const currentblock& block, const windowview& window);
  // For every block position the longest match of 4 bytes or more that
  // stays inside the block, into matchflag, matchdistance and matchlength.
  void findmatches(const currentblock& block, const windowview& window);
  // Mode 0 on the matches found: the cost with the 2 selector bits; keeps
  // the cheaper literal form in usehuffman (the Huffman form on a tie).
  std::uint32_t cost(const currentblock& block, const windowview& window);
  // Mode 1 after mode 0 of the same block: appends the code to out and
  // returns its length.
  std::uint32_t code(const currentblock& block, const windowview& window, codebits& out);
  // The code of a distance in the block's window and number: its length, or
  // the code appended to out.
  std::uint32_t distancecost(std::uint32_t distance, std::uint32_t windowsize, std::uint32_t blocknumber);
  std::uint32_t putdistance(std::uint32_t distance, std::uint32_t windowsize, std::uint32_t blocknumber,
                            codebits& out);

  // By block position: a match of matchlength bytes starts there, its source
  // matchdistance bytes back.
  std::uint32_t matchflag[blockbytes] = {};
  std::uint32_t matchdistance[blockbytes] = {};
  std::uint32_t matchlength[blockbytes] = {};
  std::uint32_t usehuffman = 0;          // literal form: 0 Huffman, 1 Huffman over 513, 3 8-bit
  std::uint32_t distancecodelength = 0;  // length of the distance code last costed or written
  huffmanencoderstate huffman;
  // The finder's own index of the history by each position's first 4 bytes,
  // kept up from block 1 of every file.
  quadindex quads;
};

struct matchesdecoder {
  // Restores one block. Returns corruptdata on a literal form the
  // compressor never writes, or a match that would reach before the window
  // or past the block.
  status decode(bitinput& in, blockrestorer& out);

  huffmandecoderstate huffman;
};
