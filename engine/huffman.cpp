// The Huffman code of the window's byte counts: the build shared by both
// sides, its serialized tree, and the decompressor's tree walk.
#include "engine/huffman.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include "engine/bitcursor.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {

struct buildnode {
  std::int16_t left;
  std::int16_t right;
  std::int16_t byte;  // -1 for an inner node
};

// Each merge joins the two live nodes of least count, and of equal counts the
// one made later goes first: a min-heap on (count, 511 - index) gives the
// pairs that a scan of all nodes per merge, keeping the later node on ties,
// would pick, in n log n instead of n squared.
constexpr std::uint32_t indexbits = 16;
constexpr std::uint64_t mergekey(std::uint64_t count, std::uint32_t index) {
  return count << indexbits | (huffmanmaxnodes - index);
}
constexpr std::uint32_t keyindex(std::uint64_t key) {
  return huffmanmaxnodes - static_cast<std::uint32_t>(key & ((1u << indexbits) - 1));
}
constexpr std::uint64_t keycount(std::uint64_t key) { return key >> indexbits; }

void serializetree(const buildnode* nodes, std::uint32_t node, huffmanentry* table,
                   bitcursor& cursor, std::uint32_t code, std::uint32_t length) {
  const buildnode& at = nodes[node];
  if (at.byte >= 0) {
    writecursorbits(cursor, 0x100u | static_cast<std::uint32_t>(at.byte), 9);
    table[at.byte].code = code;
    table[at.byte].codelength = length;
    return;
  }
  writecursorbits(cursor, 0, 1);
  serializetree(nodes, static_cast<std::uint32_t>(at.left), table, cursor, code << 1, length + 1);
  serializetree(nodes, static_cast<std::uint32_t>(at.right), table, cursor, code << 1 | 1,
                length + 1);
}

// Returns the root, or -1 for no leaves.
int buildtree(huffmanentry* table, buildnode* nodes) {
  std::uint64_t heap[256];
  std::uint32_t live = 0, made = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    if (table[v].count == 0) continue;
    nodes[made] = {-1, -1, static_cast<std::int16_t>(v)};
    heap[live++] = mergekey(table[v].count, made++);
  }
  if (made == 0) return -1;
  std::make_heap(heap, heap + live, std::greater<>());
  while (live > 1) {
    std::pop_heap(heap, heap + live, std::greater<>());
    std::uint64_t smallest = heap[--live];
    std::pop_heap(heap, heap + live, std::greater<>());
    std::uint64_t second = heap[--live];
    nodes[made] = {static_cast<std::int16_t>(keyindex(smallest)),
                   static_cast<std::int16_t>(keyindex(second)), -1};
    heap[live++] = mergekey(keycount(smallest) + keycount(second), made++);
    std::push_heap(heap, heap + live, std::greater<>());
  }
  return static_cast<int>(made - 1);
}

// Reads a tree bit by bit without passing `limit` bits.
struct treereader {
  const std::uint8_t* bytes;
  std::uint32_t position;
  std::uint32_t limit;

  bool read(std::uint32_t n, std::uint32_t& value) {
    if (limit - position < n) return false;
    value = 0;
    for (std::uint32_t i = 0; i < n; ++i, ++position)
      value = value << 1 | ((bytes[position >> 3] >> (7 - (position & 7))) & 1);
    return true;
  }
};

// Parses one node into the next free index and returns that index, or -1 when
// the bits run out or the tree would pass 511 nodes.
int parsetreenode(huffmantree& tree, treereader& reader) {
  if (tree.nodecount >= huffmanmaxnodes) return -1;
  std::uint32_t index = tree.nodecount++;
  tree.nodes[index] = {-1, -1, -1};
  std::uint32_t bit = 0;
  if (!reader.read(1, bit)) return -1;
  if (bit == 1) {
    std::uint32_t byte = 0;
    if (!reader.read(8, byte)) return -1;
    tree.nodes[index].byte = static_cast<std::int16_t>(byte);
    return static_cast<int>(index);
  }
  int left = parsetreenode(tree, reader);
  if (left < 0) return -1;
  int right = parsetreenode(tree, reader);
  if (right < 0) return -1;
  tree.nodes[index].left = static_cast<std::int16_t>(left);
  tree.nodes[index].right = static_cast<std::int16_t>(right);
  return static_cast<int>(index);
}

}  // namespace

std::uint32_t buildhuffman(std::uint8_t* treebits, const std::uint32_t* counts,
                           huffmanentry* table) {
  initsymbolcounts(table, counts);
  buildnode nodes[huffmanmaxnodes];
  int root = buildtree(table, nodes);
  if (root < 0) return 0;
  bitcursor cursor;
  startcursor(cursor, treebits);
  serializetree(nodes, static_cast<std::uint32_t>(root), table, cursor, 0, 0);
  return static_cast<std::uint32_t>(cursor.byte - treebits) * 8 + cursor.index;
}

bool parsetree(const std::uint8_t* treebits, std::uint32_t treebytes, std::uint32_t treelength,
               huffmantree& tree) {
  tree.nodecount = 0;
  if (treelength == 0) return true;
  treereader reader{treebits, 0, std::min(treelength, treebytes * 8)};
  if (parsetreenode(tree, reader) < 0) {
    tree.nodecount = 0;
    return false;
  }
  return true;
}

void kavrel::buildhuffman() { ::buildhuffman(huffman.treebits.get(), windowcounts, huffman.huffmantable); }

void dekavrel::rebuildhuffman() {
  // The counts change only at a snapshot, every fourth block at most, so the
  // tree in hand usually is the one asked for.
  if (huffman.treenodes.nodecount != 0 &&
      std::equal(std::begin(huffmancounts), std::end(huffmancounts), huffman.huffmanbuiltfrom))
    return;
  std::uint8_t* treebits = huffman.treebits.get();
  std::fill(treebits, treebits + decodertreebytes, std::uint8_t{0});
  std::uint32_t length = ::buildhuffman(treebits, huffmancounts, huffman.huffmantable);
  [[maybe_unused]] bool parsed = parsetree(treebits, decodertreebytes, length, huffman.treenodes);
  assert(parsed);
  std::copy(std::begin(huffmancounts), std::end(huffmancounts), huffman.huffmanbuiltfrom);
}

std::uint8_t dekavrel::huffmansymbol() {
  return huffmandecode(huffman.treenodes, [this] { return getbits(1); });
}
