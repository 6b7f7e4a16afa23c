// The text coder's match tree: every ring position is a node, ordered by the
// 60-byte string that starts there, in one binary tree per first byte.
// Inserting a position walks down its tree and reports the longest match
// met on the way (the nearest of equally long ones); which nodes it meets
// depends on the tree's exact shape, so every insertion and removal keeps
// the shape the plain procedure gives. The walk is faster than the plain
// one in two ways that leave the nodes met unchanged: each comparison skips
// the prefix that the key is known to share with the whole subtree, and
// both children of a node are loaded at once, so the next node is chosen
// from a value already at hand.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

class textmatchtree {
 public:
  static constexpr int ringsize = 4096;
  static constexpr int lookahead = 60;  // the longest match and the strings' length
  static constexpr int shortestmatch = 3;
  static constexpr int none = ringsize;  // a missing node
  // The ring a tree reads needs ringsize + lookahead - 1 bytes (the first 59
  // mirrored after the end) and `slack` more that a comparison may load
  // but never uses.
  static constexpr int slack = 8;

  explicit textmatchtree(const unsigned char* ring) : ring_(ring) {}

  // Every tree empty.
  void clear() {
    for (int i = 0; i <= ringsize; ++i) parent_[i] = none;
    for (int i = 0; i < 256 + ringsize + 1; ++i) children_[i] = nonepair;
  }

  // Inserts ring position r into the tree of its first byte. Sets
  // matchlength (0, or 3..60) and matchposition (the distance back from r,
  // 1..4095) to the longest match met on the way, the nearest of equally
  // long ones; a full 60-byte match ends the walk at once and r takes that
  // node's place.
  void link(int r) {
    const unsigned char* key = ring_ + r;
    int p = firstroot + key[0];
    children_[r] = nonepair;
    matchlength = 0;
    int sign = 1;
    for (;;) {
      // Both children at once, with the node: the side is then a branch on
      // a value at hand, which the processor predicts well on the long
      // one-sided paths of repetitive data and so walks on while the
      // comparison that decides it is still loading.
      const std::uint32_t both = children_[p];
      const int next = sign >= 0 ? static_cast<int>(both >> 16) : static_cast<int>(both & 0xFFFF);
      if (next == none) {
        if (sign >= 0)
          setright(p, r);
        else
          setleft(p, r);
        parent_[r] = static_cast<std::uint16_t>(p);
        return;
      }
      p = next;
      const int equal = equalprefix(key, ring_ + p, sign);
      const int distance = (r - p) & ringmask;
      if (equal > (matchlength > 0 ? matchlength : shortestmatch - 1)) {
        matchposition = distance;
        matchlength = equal;
        if (equal >= lookahead) break;
      } else if (equal == matchlength && distance < matchposition) {
        matchposition = distance;
      }
    }
    children_[r] = children_[p];
    parent_[left(p)] = static_cast<std::uint16_t>(r);
    parent_[right(p)] = static_cast<std::uint16_t>(r);
    takeplace(p, r);
  }

  // Removes ring position p from its tree; nothing when it is not in it.
  void unlink(int p) {
    if (parent_[p] == none) return;
    int q;
    if (right(p) == none) {
      q = left(p);
    } else if (left(p) == none) {
      q = right(p);
    } else {
      q = left(p);
      if (right(q) != none) {
        do q = right(q);
        while (right(q) != none);
        setright(parent_[q], left(q));
        parent_[left(q)] = parent_[q];
        setleft(q, left(p));
        parent_[left(p)] = static_cast<std::uint16_t>(q);
      }
      setright(q, right(p));
      parent_[right(p)] = static_cast<std::uint16_t>(q);
    }
    takeplace(p, q);
  }

  // The tree's shape, for comparing with another: a node's parent and
  // children, none where there is none.
  int parent(int p) const { return parent_[p]; }
  int left(int p) const { return static_cast<int>(children_[p] & 0xFFFF); }
  int right(int p) const { return static_cast<int>(children_[p] >> 16); }

  int matchlength = 0;
  int matchposition = 0;

 private:
  static constexpr int ringmask = ringsize - 1;
  static constexpr int firstroot = ringsize + 1;  // the root of the tree of byte b is firstroot + b
  static constexpr std::uint32_t nonepair = static_cast<std::uint32_t>(none) << 16 | static_cast<std::uint32_t>(none);

  static std::uint64_t loadword(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  // The number of equal leading bytes of two 60-byte strings whose byte 0
  // is known to be equal (1..60), and in `sign` the sign of the first
  // difference. The first 16 bytes after byte 0 are compared before any
  // loop, as most pairs differ there.
  static int equalprefix(const unsigned char* key, const unsigned char* node, int& sign) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t keyword = loadword(key + 1), nodeword = loadword(node + 1);
    int i = 1;
    if (keyword == nodeword) {
      keyword = loadword(key + 9);
      nodeword = loadword(node + 9);
      i = 9;
      while (keyword == nodeword) {
        i += 8;
        if (i >= lookahead) return lookahead;
        keyword = loadword(key + i);
        nodeword = loadword(node + i);
      }
    }
    int first = i + std::countr_zero(keyword ^ nodeword) / 8;
    if (first >= lookahead) return lookahead;
    // Byte-swapped, the words compare as their bytes do from the first.
    sign = __builtin_bswap64(keyword) > __builtin_bswap64(nodeword) ? 1 : -1;
    return first;
  }

  void setleft(int p, int q) { children_[p] = (children_[p] & 0xFFFF0000u) | static_cast<std::uint32_t>(q); }
  void setright(int p, int q) { children_[p] = (children_[p] & 0xFFFFu) | static_cast<std::uint32_t>(q) << 16; }

  // Hangs q (a node or none) where p hangs under its parent and takes p out
  // of the tree.
  void takeplace(int p, int q) {
    int up = parent_[p];
    parent_[q] = static_cast<std::uint16_t>(up);
    // Roots have only right children, so a root parent never gets a left one.
    if (right(up) == p)
      setright(up, q);
    else
      setleft(up, q);
    parent_[p] = none;
  }

  const unsigned char* ring_;
  // Nodes 0..4095 are ring positions, 4096 is none, 4097..4352 the roots.
  std::uint16_t parent_[ringsize + 1];
  std::uint32_t children_[ringsize + 1 + 256];  // left in the low half, right in the high half
};
