// The Huffman code of the window's byte counts: the build shared by both
// sides and the decompressor's rebuild of it.
#include "engine/huffman.h"

#include <algorithm>

namespace {

// Counts below this are sorted in one counting pass over their values.
constexpr std::uint32_t countingsortlimit = 2048;

// The leaves' node indices in merge order: ascending count, and of equal
// counts the later leaf (the higher byte) first. A stable counting sort by
// count over the leaves taken from the highest byte down; for larger counts a
// stable radix sort in the same way, a byte of the count a pass.
template <class countword>
void sortleaves(const countword* count, std::uint32_t leaves, std::uint16_t* sorted) {
  countword largest = 0;
  for (std::uint32_t i = 0; i < leaves; ++i) largest = std::max(largest, count[i]);
  if (largest < countingsortlimit) {
    std::uint16_t place[countingsortlimit];
    std::fill(place, place + largest + 1, std::uint16_t{0});
    for (std::uint32_t i = 0; i < leaves; ++i) ++place[count[i]];
    std::uint16_t total = 0;
    for (std::uint32_t c = 0; c <= largest; ++c) {
      const std::uint16_t n = place[c];
      place[c] = total;
      total = static_cast<std::uint16_t>(total + n);
    }
    for (std::uint32_t i = leaves; i-- > 0;) sorted[place[count[i]]++] = static_cast<std::uint16_t>(i);
    return;
  }
  std::uint16_t other[256];
  for (std::uint32_t i = 0; i < leaves; ++i) sorted[i] = static_cast<std::uint16_t>(leaves - 1 - i);
  std::uint16_t* from = sorted;
  std::uint16_t* to = other;
  for (std::uint32_t shift = 0; shift < 8 * sizeof(countword) && (largest >> shift) != 0; shift += 8) {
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

// Merged nodes come out in non-decreasing count (two-queue Huffman): the
// live ones are the sorted leaves not yet taken and the merged nodes not yet
// taken, which stay in the order they were made. Of equal counts the later
// node goes first: a merged node before any leaf, and among the merged nodes
// of the least count the last made first. Those form the run [runstart,
// runtop), taken from its top; the merged nodes from runend on all count more.
// A node made while the run is untouched and at the end may join it on
// equal count; once the run has given a node, every node made counts more
// than it (the counts are positive). countword holds the sum of all counts.
template <class countword>
void buildcode(const std::uint32_t* counts, huffmanentry* table, huffmantree* tree) {
  // Node huffmanmaxnodes is a leaf behind the last that never comes first.
  constexpr std::uint32_t never = huffmanmaxnodes;
  countword count[huffmanmaxnodes + 1];
  std::int16_t left[huffmanmaxnodes], right[huffmanmaxnodes];
  std::uint8_t leafbyte[256];
  std::uint32_t leaves = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    leafbyte[leaves] = static_cast<std::uint8_t>(v);
    count[leaves] = counts[v];
    leaves += counts[v] != 0 ? 1 : 0;
  }
  if (tree) tree->root = leaves == 0 ? -1 : static_cast<std::int32_t>(2 * leaves - 2);
  if (leaves < 256) initsymbolcounts(table, counts);
  if (leaves == 0) return;

  std::uint16_t sorted[256 + 1];
  sortleaves(count, leaves, sorted);
  count[never] = ~countword{0};
  sorted[leaves] = never;
  const std::uint16_t* nextleaf = sorted;
  std::uint32_t made = leaves;
  std::uint32_t runstart = leaves, runtop = leaves, runend = leaves;
  auto take = [&]() -> std::uint32_t {
    if (runtop == runstart) {
      if (runend == made) return *nextleaf++;
      runstart = runend;
      const countword least = count[runstart];
      for (runend = runstart + 1; runend < made && count[runend] == least;) ++runend;
      runtop = runend;
    }
    if (count[runtop - 1] <= count[*nextleaf]) return --runtop;
    return *nextleaf++;
  };
  for (; made < 2 * leaves - 1; ++made) {
    const std::uint32_t smallest = take();
    const std::uint32_t second = take();
    left[made] = static_cast<std::int16_t>(smallest);
    right[made] = static_cast<std::int16_t>(second);
    count[made] = count[smallest] + count[second];
    if (runtop == made && runtop > runstart && count[made] == count[runstart]) runtop = runend = made + 1;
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
  if (leaves == 256) {
    // Every byte a leaf, in byte order: the table in one pass.
    for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, counts[v], code[v], length[v]};
  } else {
    for (std::uint32_t i = 0; i < leaves; ++i) {
      table[leafbyte[i]].code = code[i];
      table[leafbyte[i]].codelength = length[i];
    }
  }
  if (!tree) return;
  for (std::uint32_t i = 0; i < leaves; ++i) tree->nodes[i] = {-1, -1, leafbyte[i]};
  for (std::uint32_t j = leaves; j < made; ++j) tree->nodes[j] = {left[j], right[j], -1};
}

}  // namespace

// The counts of a window sum to far less than 2^32; only counts beyond any
// window's need 64-bit sums.
void buildhuffman(const std::uint32_t* counts, huffmanentry* table, huffmantree* tree) {
  std::uint64_t total = 0;
  for (std::uint32_t v = 0; v < 256; ++v) total += counts[v];
  if (total <= UINT32_MAX)
    buildcode<std::uint32_t>(counts, table, tree);
  else
    buildcode<std::uint64_t>(counts, table, tree);
}

void huffmandecoderstate::rebuild(const std::uint32_t* counts) {
  // The counts change only at a snapshot, every fourth block at most, so the
  // tree in hand usually is the one asked for.
  if (treenodes.root >= 0 && std::equal(counts, counts + 256, huffmanbuiltfrom)) return;
  buildhuffman(counts, huffmantable, &treenodes);
  std::copy(counts, counts + 256, huffmanbuiltfrom);
}
