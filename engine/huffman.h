// The static Huffman code of the window's byte counts. Compressor and
// decompressor build the same code from the same 256 counts; the code itself
// never goes into the packed stream. The matches model codes its literals
// with it, built from the counts as they stood at block 1 and every fourth
// block.
#pragma once

#include <cstdint>

#include "engine/bitcost.h"

// A full tree has 256 leaves and 255 inner nodes.
inline constexpr std::uint32_t huffmanmaxnodes = 511;

// One node of a built tree: a leaf has its byte and no children (-1); an
// inner node has byte -1.
struct huffmantreenode {
  std::int16_t left;
  std::int16_t right;
  std::int16_t byte;
};

// The tree as the merges made it: the leaves in ascending byte order, then
// the inner nodes in the order they were made, the last one the root.
struct huffmantree {
  huffmantreenode nodes[huffmanmaxnodes];
  std::int32_t root = -1;  // -1: empty tree
};

// Fills table (256 entries, byte order) with each byte's value, count, code
// (right-aligned, first edge from the root the most significant bit; 0 =
// left) and code length, and the tree when one is given. Each merge joins
// the two live nodes of least count, the smaller one on the left, and of
// equal counts the node made later counts as the smaller, so the codes
// depend on that order only. Bytes with count 0 get length 0 and are not in
// the tree. With one nonzero count the tree is a lone leaf of length 0;
// with none it is empty and every length is 0. A code longer than 32 bits
// (only from counts far beyond a window's) keeps its low 32 bits.
void buildhuffman(const std::uint32_t* counts, huffmanentry* table, huffmantree* tree = nullptr);

// Walks tree from its root to a leaf, taking one bit from nextbit() per inner
// node (0 = left), and returns the leaf's byte: at most 255 bits. A lone
// leaf takes no bit; an empty tree yields 0 without reading.
template <class bitsource>
std::uint8_t huffmandecode(const huffmantree& tree, bitsource&& nextbit) {
  if (tree.root < 0) return 0;
  const huffmantreenode* node = &tree.nodes[tree.root];
  while (node->byte < 0) node = &tree.nodes[nextbit() ? node->right : node->left];
  return static_cast<std::uint8_t>(node->byte);
}

// The compressor's code, which the matches model rebuilds from the window's
// counts at block 1 and every fourth. Costing a literal b takes
// huffmantable[b].codelength bits; coding it writes the low codelength bits
// of huffmantable[b].code, most significant first.
struct huffmanencoderstate {
  huffmanentry huffmantable[256] = {};

  void build(const std::uint32_t* counts) { buildhuffman(counts, huffmantable); }
};

// The decompressor's code and its tree, rebuilt from the counts of the last
// snapshot for every block that needs them; huffmandecode(treenodes, ...)
// reads one literal.
struct huffmandecoderstate {
  huffmanentry huffmantable[256] = {};
  huffmantree treenodes;
  std::uint32_t huffmanbuiltfrom[256] = {};  // the counts treenodes was built from

  // Skipped when counts are those of the tree in hand.
  void rebuild(const std::uint32_t* counts);
};
