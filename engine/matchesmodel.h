// The matches model's state: the match finder's results for the current
// block and what the cost chose for the code. The model, its finder and its
// decoder are in matchesmodel.cpp; distances in distancecodes.h.
#pragma once

#include <cstdint>

#include "engine/packedstream.h"
#include "engine/quadindex.h"

struct matchesmodelstate {
  // By block position: a match of matchlength bytes starts there, its source
  // matchdistance bytes back. Set before every block (all clear without a window).
  std::uint32_t matchflag[blockbytes] = {};
  std::uint32_t matchdistance[blockbytes] = {};
  std::uint32_t matchlength[blockbytes] = {};
  std::uint32_t usehuffman = 0;          // literal form: 0 Huffman, 1 Huffman over 513, 3 8-bit
  std::uint32_t distancecodelength = 0;  // length of the distance code last costed or written
  // The finder's own index of the history by each position's first 4 bytes,
  // kept up from block 1 of every file.
  quadindex quads;

  void clearmatches();
};
