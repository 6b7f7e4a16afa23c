#include "engine/bitcost.h"

std::uint32_t pairdistance(std::uint8_t first, std::uint8_t second, std::uint32_t blocknumber,
                           const std::uint32_t* pairblock, const std::uint32_t* pairpos,
                           std::uint32_t window) {
  std::uint32_t pair = std::uint32_t{first} * 256 + second;
  if (pairpos[pair] >= 64) return nopairposition(window);
  return window + (pairblock[pair] - blocknumber) * 64 + pairpos[pair];
}

void initsymbolcounts(huffmanentry* table, const std::uint32_t* counts) {
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, counts[v], 0, 0};
}
