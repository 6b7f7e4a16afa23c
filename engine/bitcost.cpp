// The Huffman table's starting form; the rest of bitcost.h is inline.
#include "engine/bitcost.h"

void initsymbolcounts(huffmanentry* table, const std::uint32_t* counts) {
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, counts[v], 0, 0};
}
