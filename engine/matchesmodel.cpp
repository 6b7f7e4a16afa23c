// The matches model: the match finder, the cost and code of the
// compressor's side, and the decoder.
#include "engine/matchesmodel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <emmintrin.h>

#include "engine/distancecodes.h"

namespace {

constexpr std::uint32_t shortestmatch = 4;
// Positions 61..63 cannot start a match of 4 bytes inside the block.
constexpr std::uint32_t lastmatchstart = blockbytes - shortestmatch;
constexpr std::uint32_t matchesselector = 0b10;
constexpr std::uint32_t huffmanform = 0b00, plainform = 0b10;  // the literal form bits
constexpr std::uint32_t usehuffmancode = 0, usehuffmanover = 1, useplainliterals = 3;
// A cost that no block can be coded at: the 512 bits of the block and one more.
constexpr std::uint32_t huffmancostcap = 513;

// Field widths of the code.
constexpr std::uint32_t selectorbits = 2;
constexpr std::uint32_t formbits = 2;
constexpr std::uint32_t positionbits = 6;  // where a match starts in the block
constexpr std::uint32_t literalbits = 8;   // a literal of the 8-bit form
constexpr std::uint32_t longlengthbits = 6;  // length - 7 of a match of 7..64, after "11"

// The number of equal bytes at a and b, at most limit. a may lie before b
// with the two ranges overlapping: both are only read.
inline std::uint32_t commonlength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
  std::uint32_t m = 0;
  for (; m + 8 <= limit; m += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + m, 8);
    std::memcpy(&y, b + m, 8);
    if (std::uint64_t difference = x ^ y) {
      if constexpr (std::endian::native == std::endian::little)
        return m + static_cast<std::uint32_t>(std::countr_zero(difference)) / 8;
      else
        return m + static_cast<std::uint32_t>(std::countl_zero(difference)) / 8;
    }
  }
  while (m < limit && a[m] == b[m]) ++m;
  return m;
}

// The index of the history by first 4 bytes. A position's number g counts
// from the first pair the pair tables record (window position W - 64 of
// block 1, where the zero fill's (0, 0) chain ends), so window position p of
// block B is g = (B - 1) x 64 + p - (W - 64).
//
// Brings the index up to every history position whose 4 bytes all lie in
// the history (up to W - 4) and drops those that left the window; starts
// afresh with block 1 of a file. The index stands in for the links chains
// only where it visits the same sources: with W a multiple of 64 a link is
// "none" exactly when the pair's previous occurrence has left the window.
// Returns false where it cannot be used.
bool updatequads(quadindex& quads, const windowview& window, std::uint32_t blocknumber) {
  const std::uint32_t w = window.windowsize;
  if (w % blockbytes != 0) return false;
  if (blocknumber == 1 && !quads.start(w)) return false;
  if (!quads.ready()) return false;
  const std::uint8_t* bytes = window.window;
  const std::uint32_t shift = (blocknumber - 1) * blockbytes;  // g + shift = p + (W - 64)
  const std::uint32_t newest = shift + blockbytes - 4;               // g of window position W - 4
  const std::uint32_t oldest = shift >= w - blockbytes ? shift - (w - blockbytes) : 0;  // window position 0
  for (std::uint32_t g = quads.dropped; g < std::min(oldest, quads.added); ++g) quads.drop(g);
  quads.dropped = std::max(quads.dropped, oldest);
  // A window of 64 bytes has already lost the block's last positions.
  for (std::uint32_t g = std::max(quads.added, oldest); g <= newest; ++g)
    quads.add(g, quadindex::bucketof(bytes + (g + w - blockbytes - shift)));
  quads.added = newest + 1;
  return true;
}

constexpr std::uint32_t matchlengthlength(std::uint32_t length) {
  return length == 4 ? 1 : length <= 6 ? 3 : 2 + longlengthbits;
}

}  // namespace

void matchesencoder::prepare(const currentblock& block, const windowview& window) {
  if (block.blocknumber == 1 || block.blocknumber % 4 == 0) huffman.build(window.windowcounts);
  findmatches(block, window);
}

// For every block position the longest match of 4 bytes or more that stays
// inside the block: first among the 3 .. i + 3 bytes before it (nearest
// first), then, where the position's first three pairs were all seen in the
// history, along the links chain of its first pair (most recent first). A
// later source replaces a match only when it is strictly longer, so equal
// lengths keep the nearer source. Positions that only continue the previous
// position's match are skipped in the chain search.
void matchesencoder::findmatches(const currentblock& block, const windowview& window) {
  const std::uint32_t w = window.windowsize, blocknumber = block.blocknumber;
  const std::uint8_t* bytes = window.window;
  const std::uint8_t* current = bytes + w;
  const std::uint32_t* link = window.links;
  const pairentry* last = window.pairs;
  // A position has a match once its length is 4 or more.
  std::uint32_t distance[blockbytes] = {}, length[blockbytes] = {};

  // Near search: for each distance d = 3 .. 63, nearest first, a mask of
  // the block positions p whose byte equals the one d bytes before it (in the
  // block or the 3 bytes in front of it; p >= d - 3). A match at distance d
  // starts at each i where 4 equal positions begin, as long as its run of
  // them: i + 3 >= d holds for every such i.
  alignas(16) std::uint8_t span[2 * blockbytes];  // span[64 + p]: window position w + p
  std::fill(span, span + blockbytes - 3, std::uint8_t{0});
  std::copy(bytes + w - 3, bytes + w + blockbytes, span + blockbytes - 3);
  __m128i inblock[4];
  for (std::uint32_t c = 0; c < 4; ++c)
    inblock[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(span + blockbytes + 16 * c));
  for (std::uint32_t d = 3; d < blockbytes; ++d) {
    std::uint64_t equal = 0;
    for (std::uint32_t c = 0; c < 4; ++c) {
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span + blockbytes - d + 16 * c));
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(inblock[c], before)));
      equal |= std::uint64_t{bits} << (16 * c);
    }
    equal &= ~std::uint64_t{0} << (d - 3);
    for (std::uint64_t starts = equal & equal >> 1 & equal >> 2 & equal >> 3; starts != 0; starts &= starts - 1) {
      const auto i = static_cast<std::uint32_t>(std::countr_zero(starts));
      const auto found = static_cast<std::uint32_t>(std::countr_zero(~(equal >> i)));
      // Most starts lie inside a longer match already found: no branch to foretell.
      const bool longer = found > length[i];
      length[i] = longer ? found : length[i];
      distance[i] = longer ? d : distance[i];
    }
  }

  // Chain search. The window position of a pair's last occurrence is below
  // w when it was last seen in the history.
  auto pairposition = [&](std::uint8_t first, std::uint8_t second) {
    return pairdistance(first, second, blocknumber, last, w);
  };
  // Distances that the code of this block cannot hold: with a window above
  // 32768 bytes, blocks up to 512 code 15-bit distances, and block 512 could
  // otherwise match 32768 bytes back into the zero fill in front of the file.
  const std::uint32_t farthest = rawdistances(w, blocknumber) ? rawdistancelimit : w - 1;
  const bool indexed = updatequads(quads, window, blocknumber);
  const std::uint32_t shift = (blocknumber - 1) * blockbytes;
  // The oldest index entry still in the window (window position 0).
  const std::uint32_t oldest = shift >= w - blockbytes ? shift - (w - blockbytes) : 0;
  // The block's pairs (current[i], current[i + 1]) are looked up once each,
  // all at the start, where their loads from the large pair table can
  // overlap: each position asks for three of them.
  std::uint32_t seen[blockbytes - 1];
  bool recent[blockbytes - 1];
  for (std::uint32_t i = 0; i + 1 < blockbytes; ++i) {
    seen[i] = pairposition(current[i], current[i + 1]);
    recent[i] = blocknumber - last[current[i] << 8 | current[i + 1]].pairblock <= w / blockbytes;
  }
  for (std::uint32_t i = 0; i <= lastmatchstart;) {
    std::uint32_t step = 1;
    const std::uint32_t first = current[i], second = current[i + 1];
    std::uint32_t q = seen[i];
    if (q < w && seen[i + 1] < w && seen[i + 2] < w && recent[i]) {
      const std::uint32_t limit = blockbytes - i;
      // Sources come ever older, so at ever larger distances: once no
      // longer match can exist or the distance is out of reach, nothing
      // more is recorded, and the search stops there.
      auto reachable = [&](std::uint32_t source) {
        return length[i] < limit && source > i && w + i - source <= farthest;
      };
      // A longer match than length[i] must also agree at byte length[i].
      auto consider = [&](std::uint32_t source) {
        if (bytes[source + length[i]] != current[i + length[i]]) return;
        std::uint32_t found = commonlength(bytes + source, current + i, limit);
        if (found >= shortestmatch && found > length[i]) {
          length[i] = found;
          distance[i] = w + i - source;
        }
      };
      if (length[i] == limit) {
        // The near search found the longest match there can be.
      } else if (indexed) {
        // The pair's chain holds every occurrence from q back to the
        // window's start. A source can only be recorded when it agrees with
        // the block on bytes 0 .. length[i] (0 .. 3 at least), so it is
        // looked up by 4 of them, k .. k + 3, the ones whose bucket the
        // window holds least of: by the index entry at source + k. Sources
        // whose entry would reach into the block are not in the index and
        // are tried one by one; they are the nearest.
        std::uint32_t k = 0, bucket = quadindex::bucketof(current + i);
        for (std::uint32_t at = 1; at + 3 <= length[i]; ++at) {
          std::uint32_t other = quadindex::bucketof(current + i + at);
          if (quads.count(other) < quads.count(bucket)) {
            k = at;
            bucket = other;
          }
        }
        for (std::uint32_t source = w - 2; source + k > w - 4 && reachable(source); --source)
          if (bytes[source] == first && bytes[source + 1] == second) consider(source);
        for (std::uint32_t g = quads.newest(bucket); g != quadindex::none && g >= oldest + k; g = quads.older(g)) {
          const std::uint32_t source = g - k + (w - blockbytes) - shift;
          if (!reachable(source)) break;
          if (std::memcmp(bytes + source + k, current + i + k, 4) == 0) consider(source);
        }
      } else {
        while (reachable(q)) {
          if (bytes[q] == first) consider(q);
          if (link[q] >= w) break;
          q -= link[q];
          if (q > w) break;  // before the window's start
        }
      }
      if (i > 0 && length[i] + 1 == length[i - 1]) step = length[i];
    }
    i += step;
  }

  for (std::uint32_t i = 0; i < blockbytes; ++i) matchflag[i] = length[i] != 0 ? 1 : 0;
  std::copy(std::begin(distance), std::end(distance), matchdistance);
  std::copy(std::begin(length), std::end(length), matchlength);
}

// The greedy parse of the match results: a match wherever one starts, else a
// literal.
std::uint32_t matchesencoder::cost(const currentblock& block, const windowview& window) {
  const huffmanentry* huffmantable = huffman.huffmantable;
  std::uint32_t matchcount = 0, matchbits = 0, literalcount = 0, huffmanbits = 0;
  for (std::uint32_t i = 0; i < blockbytes;) {
    if (matchflag[i]) {
      ++matchcount;
      matchbits += distancecost(matchdistance[i], window.windowsize, block.blocknumber) + positionbits +
                   matchlengthlength(matchlength[i]);
      i += matchlength[i];
    } else {
      ++literalcount;
      huffmanbits += huffmantable[block.block[i]].codelength;
      ++i;
    }
  }
  const std::uint32_t header = formbits + encodecount(matchcount).length;
  std::uint32_t huffmancost = header + matchbits + huffmanbits;
  const std::uint32_t plaincost = header + matchbits + literalbits * literalcount;
  usehuffman = usehuffmancode;
  if (huffmancost > huffmancostcap) {
    huffmancost = huffmancostcap;
    usehuffman = usehuffmanover;
  }
  if (huffmancost <= plaincost) return huffmancost + selectorbits;
  usehuffman = useplainliterals;
  return plaincost + selectorbits;
}

std::uint32_t matchesencoder::code(const currentblock& block, const windowview& window, codebits& out) {
  const huffmanentry* huffmantable = huffman.huffmantable;
  const std::uint32_t start = out.length();
  const bool plain = usehuffman == useplainliterals;
  std::uint32_t matchcount = 0;
  for (std::uint32_t i = 0; i < blockbytes; i += matchflag[i] ? matchlength[i] : 1) matchcount += matchflag[i];
  out.put(matchesselector, selectorbits);
  out.put(plain ? plainform : huffmanform, formbits);
  const countcode count = encodecount(matchcount);
  out.put(count.bits, count.length);
  for (std::uint32_t i = 0; i < blockbytes;) {
    if (!matchflag[i]) {
      ++i;
      continue;
    }
    out.put(i, positionbits);
    putdistance(matchdistance[i], window.windowsize, block.blocknumber, out);
    const std::uint32_t length = matchlength[i];
    if (length == 4)
      out.put(0b0, 1);
    else if (length <= 6)
      out.put(0b100 | (length - 5), 3);
    else
      out.put(0b11u << longlengthbits | (length - 7), 2 + longlengthbits);
    i += length;
  }
  for (std::uint32_t i = 0; i < blockbytes;) {
    if (matchflag[i]) {
      i += matchlength[i];
      continue;
    }
    const std::uint8_t byte = block.block[i];
    if (plain)
      out.put(byte, literalbits);
    else
      out.put(huffmantable[byte].code, huffmantable[byte].codelength);
    ++i;
  }
  return out.length() - start;
}

std::uint32_t matchesencoder::distancecost(std::uint32_t distance, std::uint32_t windowsize,
                                           std::uint32_t blocknumber) {
  distancecodelength = encodedistance(distance, windowsize, blocknumber).length;
  return distancecodelength;
}

std::uint32_t matchesencoder::putdistance(std::uint32_t distance, std::uint32_t windowsize, std::uint32_t blocknumber,
                                          codebits& out) {
  distancecode code = encodedistance(distance, windowsize, blocknumber);
  out.put(code.bits, code.length);
  distancecodelength = code.length;
  return code.length;
}

// Restores one block: matches first, whose sources inside the block may not
// be known yet and are noted instead; then the literals at every position
// that is neither copied nor noted; then the notes, in increasing order, as a
// note always points to an earlier position. A match that would reach before
// the window or past the block is a damaged stream.
status matchesdecoder::decode(bitinput& in, blockrestorer& out) {
  out.startblock();
  std::uint8_t value[blockbytes], note[blockbytes];
  std::uint64_t known = 0, noted = 0;  // one bit per block position, 1 << k
  auto at = [](std::uint32_t k) { return std::uint64_t{1} << k; };

  const std::uint32_t form = in.get(formbits);
  if (form != huffmanform && form != plainform) return status::corruptdata;
  const std::uint32_t matches = decodecount([&in](std::uint32_t n) { return in.get(n); });

  const std::uint32_t windowsize = out.windowsize();
  const std::uint8_t* history = out.window();
  for (std::uint32_t match = 0; match < matches; ++match) {
    const std::uint32_t position = in.get(positionbits);
    const std::uint32_t distance =
        decodedistance([&in](std::uint32_t n) { return in.get(n); }, windowsize, out.blocknumber());
    std::uint32_t length = 4;
    if (in.getbit()) length = in.getbit() ? 7 + in.get(longlengthbits) : 5 + in.getbit();
    if (distance == 0 || distance > windowsize + position || position + length > blockbytes)
      return status::corruptdata;
    // Source window position s + m, with s = windowsize + position - distance.
    const std::uint32_t source = windowsize + position - distance;
    for (std::uint32_t m = 0; m < length; ++m) {
      const std::uint32_t from = source + m, target = position + m;
      if (from < windowsize) {
        value[target] = history[from];
        known |= at(target);
      } else if (known & at(from - windowsize)) {
        value[target] = value[from - windowsize];
        known |= at(target);
      } else {
        note[target] = static_cast<std::uint8_t>(from - windowsize);
        noted |= at(target);
      }
    }
  }

  // The Huffman code is built from the snapshot's counts only for a block
  // that reads a literal with it.
  std::uint64_t literals = ~(known | noted);
  if (form == huffmanform && literals != 0) huffman.rebuild(out.huffmancounts());
  for (; literals != 0; literals &= literals - 1) {
    const auto k = static_cast<std::uint32_t>(std::countr_zero(literals));
    value[k] = form == plainform ? static_cast<std::uint8_t>(in.get(literalbits))
                                 : huffmandecode(huffman.treenodes, [&in] { return in.getbit(); });
  }
  // A note points to an earlier position, restored by now.
  for (std::uint64_t pending = noted & ~known; pending != 0; pending &= pending - 1) {
    const auto k = static_cast<std::uint32_t>(std::countr_zero(pending));
    value[k] = value[note[k]];
  }

  out.restoreblock(value, decodername::matchesmodel);
  out.finishblock();
  return status::ok;
}
