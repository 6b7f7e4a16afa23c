// The Huffman code of the window's byte counts: the build shared by both
// sides and the decompressor's rebuild of it.
#include "engine/huffman.h"

#include <algorithm>

namespace {

// The leaves' node indices in merge order: ascending count, and of equal
// counts the later leaf (the higher byte) first. A stable radix sort by
// count, a byte of the count a pass, over the leaves taken from the highest
// byte down.
void sortleaves(const std::uint64_t* count, std::uint32_t leaves, std::uint16_t* sorted) {
  std::uint16_t other[256];
  for (std::uint32_t i = 0; i < leaves; ++i) sorted[i] = static_cast<std::uint16_t>(leaves - 1 - i);
  std::uint64_t largest = 0;
  for (std::uint32_t i = 0; i < leaves; ++i) largest = std::max(largest, count[i]);
  std::uint16_t* from = sorted;
  std::uint16_t* to = other;
  for (std::uint32_t shift = 0; shift < 64 && (largest >> shift) != 0; shift += 8) {
    std::uint32_t place[256] = {};
    for (std::uint32_t i = 0; i < leaves; ++i) ++place[(count[from[i]] >> shift) & 0xFF];
    // Skipped when every count has the same digit here.
    if (place[(count[from[0]] >> shift) & 0xFF] == leaves) continue;
    std::uint32_t total = 0;
    for (std::uint32_t& p : place) {
      std::uint32_t n = p;
      p = total;
      total += n;
    }
    for (std::uint32_t i = 0; i < leaves; ++i) to[place[(count[from[i]] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != sorted) std::copy(from, from + leaves, sorted);
}

}  // namespace

// Merged nodes come out in non-decreasing count, so the live ones form a
// queue behind the sorted leaves (two-queue Huffman). Of equal counts the
// later node goes first: a merged node before any leaf, and among merged
// nodes of one count the last made first, so the run of merged nodes of the
// least count is taken from a stack.
void buildhuffman(const std::uint32_t* counts, huffmanentry* table, huffmantree* tree) {
  initsymbolcounts(table, counts);
  std::uint64_t count[huffmanmaxnodes];
  std::int16_t left[huffmanmaxnodes], right[huffmanmaxnodes];
  std::uint8_t leafbyte[256];
  std::uint32_t leaves = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    leafbyte[leaves] = static_cast<std::uint8_t>(v);
    count[leaves++] = counts[v];
  }
  if (tree) tree->root = leaves == 0 ? -1 : static_cast<std::int32_t>(2 * leaves - 2);
  if (leaves == 0) return;

  std::uint16_t sorted[256];
  sortleaves(count, leaves, sorted);
  std::uint32_t nextleaf = 0;
  std::uint16_t queue[256], stack[256];
  std::uint32_t queuehead = 0, queuetail = 0, stacktop = 0;
  std::uint64_t stackcount = 0;
  auto take = [&]() -> std::uint32_t {
    if (stacktop == 0 && queuehead < queuetail) {
      stackcount = count[queue[queuehead]];
      while (queuehead < queuetail && count[queue[queuehead]] == stackcount) stack[stacktop++] = queue[queuehead++];
    }
    if (stacktop > 0 && (nextleaf == leaves || stackcount <= count[sorted[nextleaf]])) return stack[--stacktop];
    return sorted[nextleaf++];
  };
  std::uint32_t made = leaves;
  for (; made < 2 * leaves - 1; ++made) {
    std::uint32_t smallest = take();
    std::uint32_t second = take();
    left[made] = static_cast<std::int16_t>(smallest);
    right[made] = static_cast<std::int16_t>(second);
    count[made] = count[smallest] + count[second];
    if (stacktop > 0 && count[made] == stackcount)
      stack[stacktop++] = static_cast<std::uint16_t>(made);
    else
      queue[queuetail++] = static_cast<std::uint16_t>(made);
  }

  // Children are made before their parents: from the root down, each node's
  // code and length give its children theirs.
  std::uint32_t code[huffmanmaxnodes], length[huffmanmaxnodes];
  code[made - 1] = 0;
  length[made - 1] = 0;
  for (std::uint32_t j = made - 1; j >= leaves; --j) {
    auto l = static_cast<std::uint32_t>(left[j]), r = static_cast<std::uint32_t>(right[j]);
    code[l] = code[j] << 1;
    code[r] = code[j] << 1 | 1;
    length[l] = length[r] = length[j] + 1;
  }
  for (std::uint32_t i = 0; i < leaves; ++i) {
    table[leafbyte[i]].code = code[i];
    table[leafbyte[i]].codelength = length[i];
  }
  if (!tree) return;
  for (std::uint32_t i = 0; i < leaves; ++i) tree->nodes[i] = {-1, -1, leafbyte[i]};
  for (std::uint32_t j = leaves; j < made; ++j) tree->nodes[j] = {left[j], right[j], -1};
}

void huffmandecoderstate::rebuild(const std::uint32_t* counts) {
  // The counts change only at a snapshot, every fourth block at most, so the
  // tree in hand usually is the one asked for.
  if (treenodes.root >= 0 && std::equal(counts, counts + 256, huffmanbuiltfrom)) return;
  buildhuffman(counts, huffmantable, &treenodes);
  std::copy(counts, counts + 256, huffmanbuiltfrom);
}
