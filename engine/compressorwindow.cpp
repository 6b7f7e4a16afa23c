// The compressor's window upkeep: the set-up in front of a file and the pair
// tables, links and counts after every full block.
#include "engine/compressorwindow.h"

#include <algorithm>
#include <new>

namespace {
constexpr std::uint32_t pairentries = 65536;
}  // namespace

// On any failed allocation, release frees the buffers that did succeed, so none are kept.
bool compressorwindow::allocate(std::uint32_t size) {
  windowsize = size;
  pairs.reset(new (std::nothrow) pairentry[pairentries]);
  if (!windowbuffer.allocate(size) || !linkbuffer.allocate(size) || !pairs) {
    release();
    return false;
  }
  return true;
}

void compressorwindow::release() {
  windowbuffer.release();
  linkbuffer.release();
  pairs.reset();
}

void compressorwindow::setup() {
  const std::uint32_t w = windowsize;
  std::fill(windowbuffer.at(), windowbuffer.at() + w + blockbytes, std::uint8_t{0});
  std::fill(pairs.get(), pairs.get() + pairentries, pairentry{~0u, ~0u});
  std::uint32_t* link = linkbuffer.at();
  std::fill(link, link + w + blockbytes, ~0u);
  // Only the last 63 history positions get links. The zero pairs that start at W - 63 .. W - 2
  // each point 1 back, and the pair at W - 64 has no earlier occurrence.
  link[w - blockbytes] = nopairposition(w);
  std::fill(link + w - 63, link + w - 1, 1u);
  pairs[0] = {62, 0};
  std::fill(std::begin(windowcounts), std::end(windowcounts), 1u);
}

void compressorwindow::place(const std::uint8_t* block) {
  std::copy(block, block + blockbytes, windowbuffer.at() + windowsize);
}

void compressorwindow::keep(std::uint32_t blocknumber) {
  const std::uint32_t w = windowsize, b = blocknumber;
  std::uint8_t* bytes = windowbuffer.at();
  std::uint32_t* link = linkbuffer.at();
  pairentry* last = pairs.get();
  for (std::uint32_t i = 0; i < blockbytes; ++i) {
    std::uint32_t p = w + i;
    std::uint32_t pair = std::uint32_t{bytes[p - 1]} << 8 | bytes[p];
    std::uint32_t pb = last[pair].pairblock, pp = last[pair].pairpos;
    // The pair starts at block offset i - 1 and was last seen at pp of block pb. The link is none
    // when pb lies more than W / 64 blocks back, or when pp is still the unset ~0u. For pp 10 in
    // block b - 1 and i 5, the link is 64 - 10 + 4 = 58.
    link[p - 1] = (b - pb > w / blockbytes || pp >= blockbytes) ? nopairposition(w) : (b - pb) * blockbytes - pp + i - 1;
    // For i 0 the pair starts at the history's last byte, offset 63 of block b - 1.
    last[pair] = i > 0 ? pairentry{i - 1, b} : pairentry{blockbytes - 1, b - 1};
  }
  countwindowblock(windowcounts, bytes, w, b);
  // The counts take in the block before the window moves, so the next place puts its block at W.
  windowbuffer.advance();
  linkbuffer.advance();
}
