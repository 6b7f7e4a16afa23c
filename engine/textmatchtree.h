// The text coder's match tree: every ring position is a node, ordered by the
// 60-byte string that starts there, in one binary tree per first byte.
// Inserting a position walks down its tree and reports the longest match
// met on the way (the nearest of equally long ones); which nodes it meets
// depends on the tree's exact shape, so every insertion and removal keeps
// the shape the plain procedure gives.
//
// The walk meets the same nodes, faster. It goes down a chain (a node that
// is no right child, and the right edge down from it) until a node is above
// the key, then turns left into the next chain. Repetitive data (records
// with growing counters, as spreadsheets hold) inserts strings mostly in
// ascending order, so its trees grow long chains: a chain that a walk has
// gone far down is also kept in order beside the tree (its index), where a
// binary search finds how far the walk goes and which of the nodes passed
// match best. Elsewhere a step waits on as little as it can: a node's
// children and index come in one load, the side is taken without a branch
// from comparing 8 bytes in string order, and the best match is kept in a
// register as one number, longest then nearest. Taking a node out, and
// hanging one in, choose the side without a branch too.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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
    for (record& n : nodes_) n = nonerecord;
    chains_.clear();
    freechains_.clear();
  }

  // Inserts ring position r into the tree of its first byte. Sets
  // matchlength (0, or 3..60) and matchposition (the distance back from r,
  // 1..4095) to the longest match met on the way, the nearest of equally
  // long ones; a full 60-byte match ends the walk at once and r takes that
  // node's place.
  void link(int r) {
    walk w(ring_ + r, r);
    assert(nodes_[r].parent == none && nodes_[r].chain == nochain);
    nodes_[r].children = nonepair;
    int p = firstroot + ring_[r];
    std::uint32_t right = 1;  // the side the walk goes from p
    // How many nodes of its chain the walk met last; a chain met that far
    // is indexed once r is in place.
    std::uint32_t chainrun = 0;
    int toindex = none;
    // The walk's best match stays in a register here, and goes to and from
    // `w` around the rarer steps that `w` takes.
    std::uint32_t best = 0;
    std::uint32_t children = nodes_[p].children;
    for (;;) {
      const int next = right ? rightof(children) : leftof(children);
      if (next == none) break;
      const record nextrecord = nodes_[next];
      if (nextrecord.chain != nochain) [[unlikely]] {
        // The head of an indexed chain.
        chain& line = chains_[nextrecord.chain];
        w.best = best;
        const std::uint32_t place = w.searchchain(*this, line);
        best = w.best;
        if (place == line.length) {
          p = chainnode(line, line.length - 1);
          right = 1;
          break;
        }
        p = chainnode(line, place);
        if (w.full) {
          replacenode(p, r);
          w.finish(*this);
          return;
        }
        right = 0;
        children = nodes_[p].children;
        continue;
      }
      p = next;
      children = nextrecord.children;
      // A step to the right goes on down the chain, one to the left (or
      // from the root) starts another.
      chainrun = (chainrun & (0 - right)) + 1;
      if (chainrun == indexlength) toindex = p;
      const std::uint64_t nodeword = loadword(ring_ + p + 1);
      const std::uint64_t differ = w.keyword ^ nodeword;
      if (differ == 0) [[unlikely]] {
        w.best = best;
        right = w.meet(nodeword, ring_ + p, p);
        best = w.best;
        if (w.full) {
          if (toindex == p) toindex = r;
          replacenode(p, r);
          w.finish(*this);
          if (toindex != none) indexchain(chainhead(toindex));
          return;
        }
        continue;
      }
      // As walk::meet does for strings that differ in bytes 1..8.
      right = w.keyorder > __builtin_bswap64(nodeword);
      best = std::max(best, w.differingscore(differ, p));
    }
    w.best = best;
    w.finish(*this);
    // r hangs below p, the last node met, on the side the walk went.
    nodes_[r].parent = static_cast<std::uint16_t>(p);
    setchild(p, right, r);
    // Right of a chain's last node: r ends that chain.
    if (nodes_[p].chain != nochain && right) appendchain(nodes_[p].chain, r);
    if (toindex != none) indexchain(chainhead(toindex));
  }

  // Removes ring position p from its tree; nothing when it is not in it.
  // An index always holds 8 nodes or more, so p is not the head of an
  // indexed chain when it has no right child, nor is a left child without
  // one on an index.
  void unlink(int p) {
    if (nodes_[p].parent == none) return;
    const int id = nodes_[p].chain;
    const int l = left(p), rt = right(p);
    if (rt == none) {
      // The last node of its chain: the chain of its left child follows on
      // from the node before it (or takes its place as a chain of its own
      // when p was the head).
      const int up = nodes_[p].parent;
      const bool head = up >= firstroot || left(up) == p;
      takeplace(p, l);
      if (id != nochain) {
        truncatechain(id, chainplace(chains_[id], p));
        if (l != none) appendchains(id, l);
        keeporfree(id);
      } else if (nodes_[l].chain != nochain && !head) {  // none is on no chain
        freechain(nodes_[l].chain);  // now the tail of a chain not indexed
      }
      return;
    }
    if (l == none) {
      takeplace(p, rt);
      if (id != nochain) {
        removechainnode(id, chainplace(chains_[id], p));
        keeporfree(id);
      }
      return;
    }
    // Both children: the rightmost node q of the left subtree (the last of
    // the left child's chain) takes p's place, its own left child's chain
    // following on in the left child's.
    int q = l;
    while (right(q) != none) q = right(q);
    if (q != l) {
      const int qup = nodes_[q].parent, below = left(q);
      const int leftid = nodes_[q].chain;
      setright(qup, below);
      nodes_[below].parent = static_cast<std::uint16_t>(qup);
      setleft(q, l);
      nodes_[l].parent = static_cast<std::uint16_t>(q);
      if (leftid != nochain) {
        truncatechain(leftid, chainplace(chains_[leftid], q));
        if (below != none) appendchains(leftid, below);
        keeporfree(leftid);
      } else if (nodes_[below].chain != nochain) {  // none is on no chain
        freechain(nodes_[below].chain);
      }
    }
    setright(q, rt);
    nodes_[rt].parent = static_cast<std::uint16_t>(q);
    takeplace(p, q);
    if (id != nochain) replacechainnode(id, chainplace(chains_[id], p), q);
  }

  // The tree's shape, for comparing with another: a node's parent and
  // children, none where there is none.
  int parent(int p) const { return nodes_[p].parent; }
  int left(int p) const { return leftof(nodes_[p].children); }
  int right(int p) const { return rightof(nodes_[p].children); }

  // For tests: how many chains are indexed, and whether every index holds
  // its chain exactly, in order from its head, and marks no other node.
  int indexedchains() const { return static_cast<int>(chains_.size() - freechains_.size()); }
  bool indexesholdtheirchains() const {
    int marked = 0;
    for (int p = 0; p < ringsize; ++p) marked += nodes_[p].chain != nochain;
    int held = 0;
    for (std::size_t id = 0; id < chains_.size(); ++id) {
      const chain& line = chains_[id];
      if (line.length == 0) continue;
      const int headnode = chainnode(line, 0);
      const int up = nodes_[headnode].parent;
      if (up == none || (up < firstroot && left(up) != headnode)) return false;
      int x = headnode;
      for (std::uint32_t i = 0; i < line.length; ++i, x = right(x)) {
        if (x == none || chainnode(line, i) != x || nodes_[x].chain != static_cast<int>(id) ||
            chainplace(line, x) != i)
          return false;
      }
      if (x != none) return false;
      held += static_cast<int>(line.length);
    }
    return held == marked;
  }

  int matchlength = 0;
  int matchposition = 0;

 private:
  static constexpr int ringmask = ringsize - 1;
  static constexpr int firstroot = ringsize + 1;  // the root of the tree of byte b is firstroot + b
  static constexpr std::uint32_t nonepair = static_cast<std::uint32_t>(none) << 16 | static_cast<std::uint32_t>(none);
  static constexpr std::uint16_t nochain = 0xFFFF;
  // A chain the walk goes this many nodes down is indexed; an index left
  // with fewer than `unindexlength` is given up, its chain walked again.
  static constexpr int indexlength = 32;
  static constexpr std::uint32_t unindexlength = 8;
  static constexpr std::uint32_t firstcapacity = 64;
  static_assert(unindexlength >= 2 && unindexlength < indexlength && indexlength <= firstcapacity);

  static int leftof(std::uint32_t children) { return static_cast<int>(children & 0xFFFF); }
  static int rightof(std::uint32_t children) { return static_cast<int>(children >> 16); }

  static std::uint64_t loadword(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  // The number of equal leading bytes of two 60-byte strings whose byte 0
  // is known to be equal (1..60), and in `above` whether the key is the
  // greater where they differ (left as it is when they are equal).
  static int equalprefix(const unsigned char* key, const unsigned char* node, std::uint32_t& above) {
    static_assert(std::endian::native == std::endian::little);
    int i = 1;
    std::uint64_t keyword = loadword(key + 1), nodeword = loadword(node + 1);
    while (keyword == nodeword) {
      i += 8;
      if (i >= lookahead) return lookahead;
      keyword = loadword(key + i);
      nodeword = loadword(node + i);
    }
    const int first = i + std::countr_zero(keyword ^ nodeword) / 8;
    if (first >= lookahead) return lookahead;
    // Byte-swapped, the words compare as their bytes do from the first.
    above = __builtin_bswap64(keyword) > __builtin_bswap64(nodeword);
    return first;
  }

  // A chain kept in order beside the tree: its nodes from the head down, in
  // a ring that grows as the chain does; chainslot_ tells where a node
  // stands in the ring of its chain, chainof_ which chain that is.
  struct chain {
    std::unique_ptr<std::uint16_t[]> slots;
    std::uint32_t mask = 0;    // capacity - 1
    std::uint32_t head = 0;    // slot of the head
    std::uint32_t length = 0;  // nodes on it; 0 when the record is free

    // The smallest distance back from `position` of the nodes at places
    // from..to - 1 (1..4095 for nodes in the tree), taken over the one or
    // two stretches of the ring they fill.
    std::uint32_t nearest(std::uint32_t from, std::uint32_t to, int position) const {
      std::uint16_t closest = ringmask;
      const auto scan = [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t k = first; k < end; ++k)
          closest = std::min(closest, static_cast<std::uint16_t>((position - slots[k]) & ringmask));
      };
      const std::uint32_t first = (head + from) & mask, count = to - from;
      if (first + count <= mask + 1) {
        scan(first, first + count);
      } else {
        scan(first, mask + 1);
        scan(0, first + count - (mask + 1));
      }
      return closest;
    }
  };
  static int chainnode(const chain& line, std::uint32_t i) { return line.slots[(line.head + i) & line.mask]; }
  std::uint32_t chainplace(const chain& line, int node) const { return (chainslot_[node] - line.head) & line.mask; }
  void setchainnode(int id, std::uint32_t i, int node) {
    chain& line = chains_[static_cast<std::size_t>(id)];
    const std::uint32_t slot = (line.head + i) & line.mask;
    line.slots[slot] = static_cast<std::uint16_t>(node);
    chainslot_[node] = static_cast<std::uint16_t>(slot);
    nodes_[node].chain = static_cast<std::uint16_t>(id);
  }
  void appendchain(int id, int node) {
    chain& line = chains_[static_cast<std::size_t>(id)];
    if (line.length > line.mask) {
      const std::uint32_t capacity = 2 * (line.mask + 1);
      std::unique_ptr<std::uint16_t[]> slots(new std::uint16_t[capacity]);
      for (std::uint32_t i = 0; i < line.length; ++i) {
        slots[i] = static_cast<std::uint16_t>(chainnode(line, i));
        chainslot_[slots[i]] = static_cast<std::uint16_t>(i);
      }
      line.slots = std::move(slots);
      line.mask = capacity - 1;
      line.head = 0;
    }
    setchainnode(id, line.length++, node);
  }
  // Appends the chain that starts at `first`, taking over its index if it has one.
  void appendchains(int id, int first) {
    const int other = nodes_[first].chain;
    if (other != nochain) {
      chain& line = chains_[static_cast<std::size_t>(other)];
      for (std::uint32_t i = 0; i < line.length; ++i) appendchain(id, chainnode(line, i));
      line.length = 0;
      releasechain(other);
    } else {
      for (int x = first; x != none; x = right(x)) appendchain(id, x);
    }
  }
  // The head of the chain that p is on.
  int chainhead(int p) const {
    while (nodes_[p].parent < firstroot && right(nodes_[p].parent) == p) p = nodes_[p].parent;
    return p;
  }
  void indexchain(int first) {
    int id;
    if (!freechains_.empty()) {
      id = freechains_.back();
      freechains_.pop_back();
    } else {
      id = static_cast<int>(chains_.size());
      chains_.emplace_back();
    }
    chain& line = chains_[static_cast<std::size_t>(id)];
    line.slots.reset(new std::uint16_t[firstcapacity]);
    line.mask = firstcapacity - 1;
    line.head = line.length = 0;
    for (int x = first; x != none; x = right(x)) appendchain(id, x);
  }
  void releasechain(int id) {
    chains_[static_cast<std::size_t>(id)].slots.reset();
    freechains_.push_back(static_cast<std::uint16_t>(id));
  }
  void freechain(int id) {
    chain& line = chains_[static_cast<std::size_t>(id)];
    for (std::uint32_t i = 0; i < line.length; ++i) nodes_[chainnode(line, i)].chain = nochain;
    line.length = 0;
    releasechain(id);
  }
  void keeporfree(int id) {
    if (chains_[static_cast<std::size_t>(id)].length < unindexlength) freechain(id);
  }
  void truncatechain(int id, std::uint32_t place) {
    chain& line = chains_[static_cast<std::size_t>(id)];
    for (std::uint32_t i = place; i < line.length; ++i) nodes_[chainnode(line, i)].chain = nochain;
    line.length = place;
  }
  // Takes the node at place off its chain, moving the shorter side.
  void removechainnode(int id, std::uint32_t place) {
    chain& line = chains_[static_cast<std::size_t>(id)];
    nodes_[chainnode(line, place)].chain = nochain;
    if (place < line.length - 1 - place) {
      for (std::uint32_t i = place; i > 0; --i) setchainnode(id, i, chainnode(line, i - 1));
      line.head = (line.head + 1) & line.mask;
    } else {
      for (std::uint32_t i = place; i + 1 < line.length; ++i) setchainnode(id, i, chainnode(line, i + 1));
    }
    --line.length;
  }
  void replacechainnode(int id, std::uint32_t place, int node) {
    nodes_[chainnode(chains_[static_cast<std::size_t>(id)], place)].chain = nochain;
    setchainnode(id, place, node);
  }

  // One insertion's key and the best match it met: longest, then nearest,
  // kept as one number (length above the closeness 4095 - distance), and
  // the ties an index search left to look at once the best length is known.
  struct walk {
    walk(const unsigned char* k, int r)
        : key(k), position(r), keyword(loadword(k + 1)), keyorder(__builtin_bswap64(keyword)) {}

    // The score of node p sharing `equal` bytes with the key.
    std::uint32_t score(int equal, int p) const {
      return static_cast<std::uint32_t>(equal) << 12 | static_cast<std::uint32_t>(ringmask - ((position - p) & ringmask));
    }
    // The same for a node whose bytes 1..8 differ from the key's, `differ`
    // being the two words XORed (not 0): the first differing byte is the
    // lowest one set, so the equal bytes are 1 + (its trailing zero bits) / 8.
    std::uint32_t differingscore(std::uint64_t differ, int p) const {
      return score(1 + std::countr_zero(differ) / 8, p);
    }

    // Meets node p at `node`, whose bytes 1..8 are `nodeword`: returns 1
    // when the walk goes on to the right, 0 to the left, and sets `full`
    // when the strings are equal.
    std::uint32_t meet(std::uint64_t nodeword, const unsigned char* node, int p) {
      const std::uint64_t differ = keyword ^ nodeword;
      if (differ != 0) [[likely]] {
        best = std::max(best, differingscore(differ, p));
        return keyorder > __builtin_bswap64(nodeword);
      }
      std::uint32_t above = 0;
      const int equal = equalprefix(key, node, above);
      full = equal >= lookahead;
      note(equal, p);
      return above;
    }

    // The first node of `line` not below the key: the nodes before it are
    // met, the last of them sharing the most with the key; the node found
    // is met too, and `full` set when it is the key's string.
    std::uint32_t searchchain(const textmatchtree& tree, const chain& line) {
      std::uint32_t low = 0, high = line.length;
      while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        std::uint32_t above = 0;
        equalprefix(key, tree.ring_ + chainnode(line, middle), above);
        if (above)
          low = middle + 1;
        else
          high = middle;
      }
      if (low > 0) {
        const int last = chainnode(line, low - 1);
        std::uint32_t above = 1;
        const int equal = equalprefix(key, tree.ring_ + last, above);
        note(equal, last);
        // Nodes before it sharing as much count only while that is the
        // best length; settled early when too many wait.
        if (low > 1 && equal >= shortestmatch && static_cast<std::uint32_t>(equal) == best >> 12) {
          if (pending == maxpending) settle(tree, 0);
          ties[pending++] = {&line, low - 1, equal};
        }
      }
      if (low < line.length) {
        const int p = chainnode(line, low);
        meet(loadword(tree.ring_ + p + 1), tree.ring_ + p, p);
      }
      return low;
    }

    void note(int equal, int p) { best = std::max(best, score(equal, p)); }

    // Before `last` in its chain, the nodes sharing as much with the key
    // stand together; when that is the best length met, the nearest of them
    // counts.
    void settle(const textmatchtree& tree, int i) {
      tie& t = ties[i];
      if ((best >> 12) == static_cast<std::uint32_t>(t.length)) {
        const chain& line = *t.line;
        // The first of them, found by halves: sharing grows towards `last`.
        std::uint32_t low = 0, high = t.last;
        while (low < high) {
          const std::uint32_t middle = (low + high) / 2;
          std::uint32_t above = 1;
          if (equalprefix(key, tree.ring_ + chainnode(line, middle), above) < t.length)
            low = middle + 1;
          else
            high = middle;
        }
        const std::uint32_t nearest = line.nearest(low, t.last, position);
        best = std::max(best, static_cast<std::uint32_t>(t.length) << 12 | (ringmask - nearest));
      }
      ties[i] = ties[--pending];
    }

    void finish(textmatchtree& tree) {
      if (!full)
        while (pending > 0) settle(tree, pending - 1);
      const int length = static_cast<int>(best >> 12);
      tree.matchlength = length >= shortestmatch ? length : 0;
      tree.matchposition = ringmask - static_cast<int>(best & ringmask);
    }

    struct tie {
      const chain* line;
      std::uint32_t last;
      int length;
    };
    static constexpr int maxpending = 4;

    const unsigned char* key;
    int position;
    std::uint64_t keyword, keyorder;
    std::uint32_t best = 0;
    bool full = false;
    tie ties[maxpending];
    int pending = 0;
  };

  // r takes the place of p (whose string is r's) with both its children, in
  // the tree and on p's chain.
  void replacenode(int p, int r) {
    nodes_[r].children = nodes_[p].children;
    nodes_[left(p)].parent = static_cast<std::uint16_t>(r);
    nodes_[right(p)].parent = static_cast<std::uint16_t>(r);
    takeplace(p, r);
    const int id = nodes_[p].chain;
    if (id != nochain) replacechainnode(id, chainplace(chains_[static_cast<std::size_t>(id)], p), r);
  }

  void setleft(int p, int q) { nodes_[p].children = (nodes_[p].children & 0xFFFF0000u) | static_cast<std::uint32_t>(q); }
  void setright(int p, int q) { nodes_[p].children = (nodes_[p].children & 0xFFFFu) | static_cast<std::uint32_t>(q) << 16; }
  // q becomes p's right child when `right` is 1, its left child when 0.
  void setchild(int p, std::uint32_t right, int q) {
    const std::uint32_t shift = 16 * right;
    nodes_[p].children = (nodes_[p].children & ~(0xFFFFu << shift)) | static_cast<std::uint32_t>(q) << shift;
  }

  // Hangs q (a node or none) where p hangs under its parent and takes p out
  // of the tree.
  void takeplace(int p, int q) {
    int up = nodes_[p].parent;
    nodes_[q].parent = static_cast<std::uint16_t>(up);
    // Roots have only right children, so a root parent never gets a left
    // one. The side is taken without a branch, which would be mispredicted
    // often.
    setchild(up, static_cast<std::uint32_t>(right(up) == p), q);
    nodes_[p].parent = none;
  }

  const unsigned char* ring_;
  // Nodes 0..4095 are ring positions, 4096 is none, 4097..4352 the roots.
  // What a walk step needs of a node stands in one record, so that it
  // comes in one load.
  struct record {
    std::uint32_t children;  // left in the low half, right in the high half
    std::uint16_t chain;     // the index holding the node, or nochain (never a root)
    std::uint16_t parent;    // none for a root and a node out of the tree
  };
  static_assert(sizeof(record) == 8);
  static constexpr record nonerecord = {nonepair, nochain, none};
  // No wider alignment than the allocator's own: a coder is made for each
  // file, and an over-aligned block made and freed that often, between the
  // small blocks a road keeps, splits the heap into pieces it cannot reuse.
  record nodes_[ringsize + 1 + 256];
  std::uint16_t chainslot_[ringsize + 1];
  std::vector<chain> chains_;
  std::vector<std::uint16_t> freechains_;
};
