// The text coder's match tree: every ring position is a node, ordered by the
// 60-byte string that starts there, in one binary tree per first byte.
// Inserting a position walks down its tree and reports the longest match
// met on the way (the nearest of equally long ones); which nodes it meets
// depends on the tree's exact shape, so every insertion and removal keeps
// the shape the plain procedure gives. Two things make the walk faster
// while it meets the same nodes. Repetitive data (records with growing
// counters, as spreadsheets hold) inserts strings mostly in ascending
// order, so the trees grow long right edges that every insertion walks
// down: each tree's root and right edge (its spine) is also kept in order
// beside the tree, where a binary search finds how far the walk goes and
// which of the nodes passed match best. Elsewhere both children of a node
// are loaded at once, so the walk goes on from a value at hand.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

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
    for (spine& line : spines_) line.head = line.length = 0;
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
    const int tree = key[0];
    children_[r] = nonepair;
    matchlength = 0;
    spine& line = spines_[tree];
    int p = firstroot + tree;
    int sign = 1;
    if (line.length >= spinesearchminimum) {
      // The walk goes right along the spine while the key is above its
      // nodes: a binary search finds the first node not below the key, and
      // with it the nodes the walk meets there.
      std::uint32_t low = 0, high = line.length;
      while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        int side = -1;  // left as it is when the strings are equal
        equalprefix(key, ring_ + spinenode(line, middle), side);
        if (side > 0)
          low = middle + 1;
        else
          high = middle;
      }
      // The nodes below the key share more of it the nearer they stand to
      // it, so only the last of them and those sharing as much count.
      if (low > 0) {
        p = spinenode(line, low - 1);
        const int best = equalprefix(key, ring_ + p, sign);
        note(best, (r - p) & ringmask);
        for (std::uint32_t i = low - 1; i-- > 0;) {
          const int node = spinenode(line, i);
          int side = 1;
          if (equalprefix(key, ring_ + node, side) != best) break;
          note(best, (r - node) & ringmask);
        }
      }
      if (low == line.length) {
        setright(p, r);
        parent_[r] = static_cast<std::uint16_t>(p);
        appendspine(line, r);
        return;
      }
      p = spinenode(line, low);
      const int equal = equalprefix(key, ring_ + p, sign);
      if (equal >= lookahead) {
        // The one node whose string is the key's: the walk stops there.
        matchlength = lookahead;
        matchposition = (r - p) & ringmask;
        takeplacewhole(p, r);
        setspinenode(line, low, r);
        return;
      }
      note(equal, (r - p) & ringmask);
    }
    for (;;) {
      // Both children at once, with the node: the side is then a branch on
      // a value at hand, which the processor predicts well on the long
      // one-sided paths of repetitive data and so walks on while the
      // comparison that decides it is still loading.
      const std::uint32_t both = children_[p];
      const int next = sign >= 0 ? static_cast<int>(both >> 16) : static_cast<int>(both & 0xFFFF);
      if (next == none) {
        if (sign >= 0) {
          setright(p, r);
          // Right of the spine's last node (or of an empty tree's root): r
          // ends the spine.
          if (line.length == 0 ? p == firstroot + tree : p == spinenode(line, line.length - 1)) appendspine(line, r);
        } else {
          setleft(p, r);
        }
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
    const std::uint32_t place = spineplace(line, p);
    takeplacewhole(p, r);
    if (place < line.length) setspinenode(line, place, r);
  }

  // Removes ring position p from its tree; nothing when it is not in it.
  void unlink(int p) {
    if (parent_[p] == none) return;
    spine& line = spines_[ring_[p]];
    const std::uint32_t place = spineplace(line, p);
    const bool hadright = right(p) != none, hadleft = left(p) != none;
    int q;
    if (!hadright) {
      q = left(p);
    } else if (!hadleft) {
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
    if (place >= line.length) return;
    if (!hadright) {
      // The last node of the spine: its left subtree's right edge ends it now.
      line.length = place;
      for (int x = q; x != none; x = right(x)) appendspine(line, x);
    } else if (!hadleft) {
      removespine(line, place);
    } else {
      setspinenode(line, place, q);
    }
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

  // The spine of a tree: its root and the right edge down from it, kept in
  // order (ascending strings) beside the tree, in a ring that grows as the
  // spine does; spineslot_ tells where a node stands in its spine's ring
  // while it is on it.
  static constexpr std::uint32_t spinesearchminimum = 32;  // shorter spines are walked
  static constexpr std::uint32_t spinefirstcapacity = 64;
  struct spine {
    std::unique_ptr<std::uint16_t[]> slots;
    std::uint32_t mask = 0;    // capacity - 1, once there are slots
    std::uint32_t head = 0;    // slot of the root
    std::uint32_t length = 0;  // nodes on it
  };
  static int spinenode(const spine& line, std::uint32_t i) { return line.slots[(line.head + i) & line.mask]; }
  void setspinenode(spine& line, std::uint32_t i, int node) {
    const std::uint32_t slot = (line.head + i) & line.mask;
    line.slots[slot] = static_cast<std::uint16_t>(node);
    spineslot_[node] = static_cast<std::uint16_t>(slot);
  }
  void appendspine(spine& line, int node) {
    if (!line.slots || line.length > line.mask) {
      const std::uint32_t capacity = line.slots ? 2 * (line.mask + 1) : spinefirstcapacity;
      std::unique_ptr<std::uint16_t[]> slots(new std::uint16_t[capacity]);
      for (std::uint32_t i = 0; i < line.length; ++i) slots[i] = static_cast<std::uint16_t>(spinenode(line, i));
      line.slots = std::move(slots);
      line.mask = capacity - 1;
      line.head = 0;
      for (std::uint32_t i = 0; i < line.length; ++i) spineslot_[line.slots[i]] = static_cast<std::uint16_t>(i);
    }
    setspinenode(line, line.length++, node);
  }
  // Where node stands on the spine, or the spine's length when it is not on it.
  std::uint32_t spineplace(const spine& line, int node) const {
    const std::uint32_t slot = spineslot_[node];
    if (line.length == 0 || slot > line.mask) return line.length;
    const std::uint32_t place = (slot - line.head) & line.mask;
    return place < line.length && line.slots[slot] == node ? place : line.length;
  }
  // Takes the node at place off the spine, moving the shorter side.
  void removespine(spine& line, std::uint32_t place) {
    if (place < line.length - 1 - place) {
      for (std::uint32_t i = place; i > 0; --i) setspinenode(line, i, spinenode(line, i - 1));
      line.head = (line.head + 1) & line.mask;
    } else {
      for (std::uint32_t i = place; i + 1 < line.length; ++i) setspinenode(line, i, spinenode(line, i + 1));
    }
    --line.length;
  }
  // The sequential rule of the walk for a node met out of order, which
  // gives the same result as the walk's order as long as no node matches
  // in full: the longest, and the nearest of the longest.
  void note(int equal, int distance) {
    if (equal > (matchlength > 0 ? matchlength : shortestmatch - 1)) {
      matchposition = distance;
      matchlength = equal;
    } else if (equal == matchlength && distance < matchposition) {
      matchposition = distance;
    }
  }
  // r takes p's place with both its children.
  void takeplacewhole(int p, int r) {
    children_[r] = children_[p];
    parent_[left(p)] = static_cast<std::uint16_t>(r);
    parent_[right(p)] = static_cast<std::uint16_t>(r);
    takeplace(p, r);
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
  spine spines_[256];
  std::uint16_t spineslot_[ringsize + 1] = {};
};
