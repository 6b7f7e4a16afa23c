// The runs model's literal part: cost and choice of the plain, grouped and
// value-list variants, their code, and their decoder.
#include "engine/runsliterals.h"

#include <algorithm>
#include <bit>

#include "engine/bitcost.h"

namespace {

constexpr std::uint32_t groups = 64;  // a group is value / 4
constexpr std::uint32_t mapbits = 64;
constexpr std::uint32_t listlimit = 16;  // distinct values a list may hold
constexpr std::uint32_t listcountbits = 4;  // the list's length - 1
constexpr std::uint32_t valuebits = 8;
constexpr std::uint32_t sevenbitvaluebits = 7;
constexpr std::uint32_t lowbits = 2;  // of a grouped literal, below its group
constexpr std::uint32_t latevariant2blocks = 2048;

// Bits of one index into a list of k values.
constexpr std::uint32_t indexbits(std::uint32_t k) {
  return k <= 1 ? 0 : k == 2 ? 1 : k <= 4 ? 2 : k <= 8 ? 3 : 4;
}

// Without Probability and Stream coding drop the grouped variant once it has
// coded 2048 blocks of the file; both sides count the same blocks.
bool lateform(bool windowless, std::uint32_t variant2blocks) {
  return windowless && variant2blocks > latevariant2blocks;
}

// True when no byte of the whole block is 128 or above.
bool sevenbitblock(const currentblock& block) {
  return std::all_of(block.present + 16, block.present + 32, [](std::uint8_t flags) { return flags == 0; });
}

// The group map code, from group g = 0 on: below 63, "0" when g and g + 1
// are empty and "10" when only g + 1 is used (both passed), "11" when g is
// used (g alone passed); group 63, when reached alone, one flag bit.
struct groupmap {
  std::uint64_t code = 0;  // valid when length < 64
  std::uint32_t length = 0;

  void put(std::uint32_t bits, std::uint32_t n) {
    if (length + n <= 64) code = code << n | bits;
    length += n;
  }
};

groupmap buildgroupmap(std::uint64_t used) {
  groupmap map;
  for (std::uint32_t g = 0; g < groups;) {
    bool thisused = (used >> g) & 1;
    if (g == groups - 1) {
      map.put(thisused ? 1 : 0, 1);
      g += 1;
    } else if (thisused) {
      map.put(0b11, 2);
      g += 1;
    } else if ((used >> (g + 1)) & 1) {
      map.put(0b10, 2);
      g += 2;
    } else {
      map.put(0b0, 1);
      g += 2;
    }
  }
  return map;
}

std::uint64_t usedgroups(const std::uint8_t* literals, std::uint32_t n) {
  std::uint64_t used = 0;
  for (std::uint32_t j = 0; j < n; ++j) used |= std::uint64_t{1} << (literals[j] >> 2);
  return used;
}

// Index of each used group among the used groups in increasing order.
void groupindexes(std::uint64_t used, std::uint8_t* index) {
  std::uint8_t next = 0;
  for (std::uint32_t g = 0; g < groups; ++g)
    if ((used >> g) & 1) index[g] = next++;
}

}  // namespace

void literalsencoder::startfile() {
  literalvariant = plainliterals;
  variant2blocks = 0;
}

std::uint32_t literalsencoder::cost(const currentblock& block, const std::uint8_t* literals, std::uint32_t n) {
  bool seen[256] = {};
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < n; ++j)
    if (!seen[literals[j]]) {
      seen[literals[j]] = true;
      ++k;
    }
  std::uint32_t listed = k > listlimit || n < 2 ? notapplicable : 4 + 8 * k + n * indexbits(k);

  std::uint32_t grouped = notapplicable;
  std::uint64_t used = usedgroups(literals, n);
  auto groupcount = static_cast<std::uint32_t>(std::popcount(used));
  if (groupcount >= costradixfirst && groupcount <= costradixlast && n >= costdigitsfirst) {
    groupmap map = buildgroupmap(used);
    std::uint32_t number = bitcost(n, groupcount) + 2 * n;
    if (map.length < mapbits) {
      groupmapform = 0;
      groupmapcode = map.code;
      groupmapcodelength = map.length;
      grouped = 2 + map.length + number;
    } else {
      groupmapform = 1;
      grouped = 2 + mapbits + number;
    }
  }

  std::uint32_t plain = 1 + valuebits * n;
  if (lateform(!block.haswindow(), variant2blocks)) {
    plain = 2 + (sevenbitblock(block) ? sevenbitvaluebits : valuebits) * n;
    grouped = notapplicable;
  }

  // A refused variant is never picked, even where plain costs more (64
  // 8-bit literals in the late form): such a block is never coded anyway.
  std::uint32_t best = plain;
  literalvariant = plainliterals;
  if (plain > grouped && grouped != notapplicable) {
    literalvariant = groupedliterals;
    best = grouped;
  }
  if (best > listed && listed != notapplicable) {
    literalvariant = listedliterals;
    best = listed;
  }
  return best;
}

void literalsencoder::code(const currentblock& block, const std::uint8_t* literals, std::uint32_t n, codebits& out) {
  if (literalvariant == listedliterals) {
    std::uint8_t index[256] = {};
    bool seen[256] = {};
    for (std::uint32_t j = 0; j < n; ++j) seen[literals[j]] = true;
    std::uint32_t k = 0;
    for (std::uint32_t v = 0; v < 256; ++v)
      if (seen[v]) index[v] = static_cast<std::uint8_t>(k++);
    out.put(k - 1, listcountbits);
    for (std::uint32_t v = 0; v < 256; ++v)
      if (seen[v]) out.put(v, valuebits);
    for (std::uint32_t j = 0; j < n; ++j) out.put(index[literals[j]], indexbits(k));
    return;
  }

  if (literalvariant != groupedliterals) {
    out.putbit(0);
    std::uint32_t width = valuebits;
    if (lateform(!block.haswindow(), variant2blocks)) {
      bool sevenbit = sevenbitblock(block);
      out.putbit(sevenbit ? 1 : 0);
      if (sevenbit) width = sevenbitvaluebits;
    }
    for (std::uint32_t j = 0; j < n; ++j) out.put(literals[j], width);
    return;
  }

  out.putbit(1);
  ++variant2blocks;
  std::uint64_t used = usedgroups(literals, n);
  if (groupmapform == 1) {
    out.putbit(1);
    for (std::uint32_t g = 0; g < groups; ++g) out.putbit((used >> g) & 1);
  } else {
    out.putbit(0);
    std::uint32_t length = groupmapcodelength;
    if (length > 32) out.put(static_cast<std::uint32_t>(groupmapcode >> 32), length - 32);
    out.put(static_cast<std::uint32_t>(groupmapcode), std::min(length, 32u));
  }
  std::uint8_t index[groups] = {};
  groupindexes(used, index);
  // N: the group indexes as one mixed-radix number, first literal most
  // significant, written in its lowest C(n, K) binary digits.
  auto radix = static_cast<std::uint32_t>(std::popcount(used));
  std::uint32_t digits[blockbytes] = {};
  for (std::uint32_t j = 0; j < n; ++j) digits[j] = index[literals[j] >> 2];
  number.setoperanda(digits[0]);
  number.hornersteps(radix, digits + 1, n - 1);
  number.putnumberbits(out, bitcost(n, radix));
  for (std::uint32_t j = 0; j < n; ++j) out.put(literals[j] & 3, lowbits);
}

status literalsdecoder::decode(bitinput& in, std::uint32_t submodel, bool windowless, std::uint8_t* literals,
                               std::uint32_t n) {
  if (submodel == 1) {
    std::uint32_t k = in.get(listcountbits) + 1;
    std::uint8_t values[listlimit];
    for (std::uint32_t i = 0; i < k; ++i) values[i] = static_cast<std::uint8_t>(in.get(valuebits));
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint32_t index = in.get(indexbits(k));
      if (index >= k) return status::corruptdata;
      literals[j] = values[index];
    }
    return status::ok;
  }

  if (in.getbit() == 0) {
    std::uint32_t width = valuebits;
    if (lateform(windowless, variant2blocks) && in.getbit()) width = sevenbitvaluebits;
    for (std::uint32_t j = 0; j < n; ++j) literals[j] = static_cast<std::uint8_t>(in.get(width));
    return status::ok;
  }

  ++variant2blocks;
  std::uint64_t used = 0;
  if (in.getbit()) {
    for (std::uint32_t g = 0; g < groups; ++g) used |= std::uint64_t{in.getbit()} << g;
  } else {
    for (std::uint32_t g = 0; g < groups;) {
      if (g == groups - 1) {
        used |= std::uint64_t{in.getbit()} << g;
        g += 1;
      } else if (in.getbit() == 0) {
        g += 2;
      } else if (in.getbit() == 0) {
        used |= std::uint64_t{1} << (g + 1);
        g += 2;
      } else {
        used |= std::uint64_t{1} << g;
        g += 1;
      }
    }
  }
  auto radix = static_cast<std::uint32_t>(std::popcount(used));
  if (radix < costradixfirst || radix > costradixlast || n < costdigitsfirst) return status::corruptdata;

  number.getnumberbits([&in](std::uint32_t k) { return in.get(k); }, bitcost(n, radix));
  std::uint32_t digits[blockbytes];
  number.takedigits(radix, digits + 1, n - 1);
  // Only a damaged stream leaves a first digit at or past the radix.
  std::uint32_t first = number.operandavalue();
  if (first >= radix) return status::corruptdata;
  digits[0] = first;

  std::uint8_t group[groups] = {};
  for (std::uint32_t g = 0, next = 0; g < groups; ++g)
    if ((used >> g) & 1) group[next++] = static_cast<std::uint8_t>(g);
  for (std::uint32_t j = 0; j < n; ++j)
    literals[j] = static_cast<std::uint8_t>(4 * group[digits[j]] + in.get(lowbits));
  return status::ok;
}
