// The runs model's literal part: cost and choice of the plain, grouped and
// value-list variants, their code, and their decoder.
#include "engine/runsliterals.h"

#include <algorithm>
#include <bit>

#include "engine/bitcost.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {

constexpr std::uint32_t groups = 64;  // a group is value / 4
constexpr std::uint32_t mapbits = 64;
constexpr std::uint32_t listlimit = 16;  // distinct values a list may hold
constexpr std::uint32_t latevariant2blocks = 2048;

// Bits of one index into a list of k values.
constexpr std::uint32_t indexbits(std::uint32_t k) {
  return k <= 1 ? 0 : k == 2 ? 1 : k <= 4 ? 2 : k <= 8 ? 3 : 4;
}

// Without Probability and Stream coding drop the grouped variant once it has
// coded 2048 blocks of the file; both sides count the same blocks.
bool lateform(bool noprobability, bool streammode, std::uint32_t variant2blocks) {
  return (noprobability || streammode) && variant2blocks > latevariant2blocks;
}

// True when no byte of the whole block is 128 or above.
bool sevenbitblock(const kavrel& coder) {
  return std::all_of(coder.present + 16, coder.present + 32, [](std::uint8_t flags) { return flags == 0; });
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

std::uint32_t costliterals(kavrel& coder, const std::uint8_t* literals, std::uint32_t n) {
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
      coder.literals.groupmapform = 0;
      coder.literals.groupmapcode = map.code;
      coder.literals.groupmapcodelength = map.length;
      grouped = 2 + map.length + number;
    } else {
      coder.literals.groupmapform = 1;
      grouped = 2 + mapbits + number;
    }
  }

  std::uint32_t plain = 1 + 8 * n;
  if (lateform(coder.noprobability, coder.streammode, coder.literals.variant2blocks)) {
    plain = sevenbitblock(coder) ? 2 + 7 * n : 2 + 8 * n;
    grouped = notapplicable;
  }

  // A refused variant is never picked, even where plain costs more (64
  // 8-bit literals in the late form): such a block is never coded anyway.
  std::uint32_t best = plain;
  coder.literals.literalvariant = plainliterals;
  if (plain > grouped && grouped != notapplicable) {
    coder.literals.literalvariant = groupedliterals;
    best = grouped;
  }
  if (best > listed && listed != notapplicable) {
    coder.literals.literalvariant = listedliterals;
    best = listed;
  }
  return best;
}

void putliterals(kavrel& coder, const std::uint8_t* literals, std::uint32_t n) {
  codebits& out = coder.scratchbits;
  if (coder.literals.literalvariant == listedliterals) {
    std::uint8_t index[256] = {};
    bool seen[256] = {};
    for (std::uint32_t j = 0; j < n; ++j) seen[literals[j]] = true;
    std::uint32_t k = 0;
    for (std::uint32_t v = 0; v < 256; ++v)
      if (seen[v]) index[v] = static_cast<std::uint8_t>(k++);
    out.put(k - 1, 4);
    for (std::uint32_t v = 0; v < 256; ++v)
      if (seen[v]) out.put(v, 8);
    for (std::uint32_t j = 0; j < n; ++j) out.put(index[literals[j]], indexbits(k));
    return;
  }

  if (coder.literals.literalvariant != groupedliterals) {
    out.putbit(0);
    std::uint32_t width = 8;
    if (lateform(coder.noprobability, coder.streammode, coder.literals.variant2blocks)) {
      bool sevenbit = sevenbitblock(coder);
      out.putbit(sevenbit ? 1 : 0);
      if (sevenbit) width = 7;
    }
    for (std::uint32_t j = 0; j < n; ++j) out.put(literals[j], width);
    return;
  }

  out.putbit(1);
  ++coder.literals.variant2blocks;
  std::uint64_t used = usedgroups(literals, n);
  if (coder.literals.groupmapform == 1) {
    out.putbit(1);
    for (std::uint32_t g = 0; g < groups; ++g) out.putbit((used >> g) & 1);
  } else {
    out.putbit(0);
    std::uint32_t length = coder.literals.groupmapcodelength;
    if (length > 32) out.put(static_cast<std::uint32_t>(coder.literals.groupmapcode >> 32), length - 32);
    out.put(static_cast<std::uint32_t>(coder.literals.groupmapcode), std::min(length, 32u));
  }
  std::uint8_t index[groups] = {};
  groupindexes(used, index);
  // N: the group indexes as one mixed-radix number, first literal most
  // significant, written in its lowest C(n, K) binary digits.
  auto radix = static_cast<std::uint32_t>(std::popcount(used));
  decimalnumber& number = coder.number;
  number.setoperanda(index[literals[0] >> 2]);
  for (std::uint32_t j = 1; j < n; ++j) number.hornerstep(radix, index[literals[j] >> 2]);
  number.putnumberbits(out, bitcost(n, radix));
  for (std::uint32_t j = 0; j < n; ++j) out.put(literals[j] & 3, 2);
}

status getliterals(dekavrel& decoder, std::uint8_t* literals, std::uint32_t n) {
  if (decoder.submodel == 1) {
    std::uint32_t k = decoder.getbits(4) + 1;
    std::uint8_t values[listlimit];
    for (std::uint32_t i = 0; i < k; ++i) values[i] = static_cast<std::uint8_t>(decoder.getbits(8));
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint32_t index = decoder.getbits(indexbits(k));
      if (index >= k) return status::corruptdata;
      literals[j] = values[index];
    }
    return status::ok;
  }

  if (decoder.getbits(1) == 0) {
    std::uint32_t width = 8;
    if (lateform(decoder.noprobability, decoder.streammode, decoder.variant2blocks) && decoder.getbits(1))
      width = 7;
    for (std::uint32_t j = 0; j < n; ++j) literals[j] = static_cast<std::uint8_t>(decoder.getbits(width));
    return status::ok;
  }

  ++decoder.variant2blocks;
  std::uint64_t used = 0;
  if (decoder.getbits(1)) {
    for (std::uint32_t g = 0; g < groups; ++g) used |= std::uint64_t{decoder.getbits(1)} << g;
  } else {
    for (std::uint32_t g = 0; g < groups;) {
      if (g == groups - 1) {
        used |= std::uint64_t{decoder.getbits(1)} << g;
        g += 1;
      } else if (decoder.getbits(1) == 0) {
        g += 2;
      } else if (decoder.getbits(1) == 0) {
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

  decimalnumber& number = decoder.number;
  number.getnumberbits([&decoder](std::uint32_t k) { return decoder.getbits(k); }, bitcost(n, radix));
  std::uint8_t digits[64];
  for (std::uint32_t j = n - 1; j >= 1; --j) digits[j] = static_cast<std::uint8_t>(number.takedigit(radix));
  // Only a damaged stream leaves a first digit at or past the radix.
  std::uint32_t first = number.operandavalue();
  if (first >= radix) return status::corruptdata;
  digits[0] = static_cast<std::uint8_t>(first);

  std::uint8_t group[groups] = {};
  for (std::uint32_t g = 0, next = 0; g < groups; ++g)
    if ((used >> g) & 1) group[next++] = static_cast<std::uint8_t>(g);
  for (std::uint32_t j = 0; j < n; ++j)
    literals[j] = static_cast<std::uint8_t>(4 * group[digits[j]] + decoder.getbits(2));
  return status::ok;
}
