#include "engine/bitcost.h"

std::uint32_t pairdistance(std::uint8_t first, std::uint8_t second, std::uint32_t blocknumber,
                           const pairentry* pairs, std::uint32_t window) {
  const pairentry& last = pairs[std::uint32_t{first} * 256 + second];
  if (last.pairpos >= 64) return nopairposition(window);
  return window + (last.pairblock - blocknumber) * 64 + last.pairpos;
}

void initsymbolcounts(huffmanentry* table, const std::uint32_t* counts) {
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, counts[v], 0, 0};
}
