// The static Huffman code of the window's byte counts. Compressor and
// decompressor build the same code from the same 256 counts; the code itself
// never goes into the packed stream. The matches model codes its literals
// with it; when it is rebuilt is the drivers' business.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bitcost.h"

// A full tree has 256 leaves and 255 inner nodes; serialized, every node
// takes one bit and every leaf 8 more: 511 + 256 x 8 = 2559 bits.
inline constexpr std::uint32_t huffmanmaxnodes = 511;
inline constexpr std::uint32_t huffmanfulltreebits = 2559;
// Bytes of `treebits` the serialized tree may occupy, with the spare byte
// that readcursorbyte reads past its last bit.
inline constexpr std::uint32_t huffmantreebytes = (huffmanfulltreebits + 7) / 8 + 1;
// What the compressor's and the decompressor's `treebits` hold.
inline constexpr std::uint32_t codertreebytes = 512, decodertreebytes = 1024;
static_assert(codertreebytes >= huffmantreebytes && decodertreebytes >= huffmantreebytes);

// Fills table (256 entries, byte order) with each byte's value, count, code
// (right-aligned, first edge from the root the most significant bit; 0 =
// left) and code length, and writes the serialized tree (preorder: 0 for an
// inner node, 1 and the byte's 8 bits for a leaf) into treebits, which needs
// huffmantreebytes bytes. Returns the tree's length in bits (2559 for 256
// nonzero counts). Bytes with count 0 get length 0 and are not in the tree.
// Of equal counts the later node merges first, so the codes depend on that
// order only. With one nonzero count the tree is a lone leaf of length 0;
// with none it is empty (0 bits) and every length is 0.
std::uint32_t buildhuffman(std::uint8_t* treebits, const std::uint32_t* counts,
                           huffmanentry* table);

// One node of a parsed tree: an inner node has byte -1, a leaf has no
// children (-1).
struct huffmantreenode {
  std::int16_t left;
  std::int16_t right;
  std::int16_t byte;
};

// The decompressor's tree, node 0 the root (`treeroot`), nodes in preorder.
struct huffmantree {
  huffmantreenode nodes[huffmanmaxnodes];
  std::uint32_t nodecount = 0;  // 0: empty tree
};

// Parses a tree that buildhuffman serialized into treebits (treebytes bytes
// long). Returns false, leaving an empty tree, when the bits do not form a
// whole tree of at most 511 nodes inside the buffer; it never reads outside
// it. An empty tree (treelength 0) parses to nodecount 0.
bool parsetree(const std::uint8_t* treebits, std::uint32_t treebytes, std::uint32_t treelength,
               huffmantree& tree);

// Walks tree from its root to a leaf, taking one bit from nextbit() per inner
// node (0 = left), and returns the leaf's byte: at most 255 bits. A lone
// leaf takes no bit; an empty tree yields 0 without reading.
template <class bitsource>
std::uint8_t huffmandecode(const huffmantree& tree, bitsource&& nextbit) {
  if (tree.nodecount == 0) return 0;
  const huffmantreenode* node = &tree.nodes[0];
  while (node->byte < 0) node = &tree.nodes[nextbit() ? node->right : node->left];
  return static_cast<std::uint8_t>(node->byte);
}

// The compressor's code: rebuilt from windowcounts when blocknumber is 1 or
// a multiple of 4 (kavrel::buildhuffman). Costing a literal b takes
// huffmantable[b].codelength bits; coding it writes the low codelength bits
// of huffmantable[b].code, most significant first.
struct huffmanencoderstate {
  huffmanentry huffmantable[256] = {};
  std::unique_ptr<std::uint8_t[]> treebits;  // codertreebytes, allocated per file
};

// The decompressor's code of huffmancounts and its parsed tree
// (dekavrel::rebuildhuffman; dekavrel::huffmansymbol reads one literal).
struct huffmandecoderstate {
  huffmanentry huffmantable[256] = {};
  huffmantree treenodes;                     // node 0 is the root
  std::uint32_t huffmanbuiltfrom[256] = {};  // the counts treenodes was built from
  std::unique_ptr<std::uint8_t[]> treebits;  // decodertreebytes, allocated per entry
};
