// The compressor's driver: the packed stream's framing (textflag, block
// headers, raw runs, tail and padding), the choice of method, the window and
// pair-table upkeep, and the hand-over to the text coder.
#include "engine/kavrel.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <vector>

#include "archive/enginehost.h"
#include "engine/bitcost.h"
#include "engine/processvalues.h"
#include "engine/textcoder.h"

constexpr kavrelmethods kavrelproductmethods = {
    [](kavrel& coder, std::uint32_t mode) { return coder.runsmodel(mode); },
    [](kavrel& coder, std::uint32_t mode) { return coder.matchesmodel(mode); },
    [](kavrel& coder, std::uint32_t mode) { return coder.alphabetmodel(mode); },
    [](kavrel& coder, std::uint32_t mode) { return coder.fivebitradix(mode); },
    [](kavrel& coder, std::uint32_t mode) { return coder.tenbitradix(mode); },
    [](kavrel& coder, std::uint32_t mode) { return coder.gridprobe(mode); },
    true,
};

namespace {
constexpr std::uint32_t prescanlimit = 1048576;
constexpr std::uint32_t pairentries = 65536;
constexpr std::uint32_t unknownsizestep = 8192;  // progress step when the size is unknown
constexpr std::uint32_t rawrunprogressstep = 8192;

std::int64_t position(std::FILE* file) { return static_cast<std::int64_t>(ftello(file)); }
void seek(std::FILE* file, std::int64_t offset) { fseeko(file, static_cast<off_t>(offset), SEEK_SET); }
}  // namespace

int kavrel::init(std::FILE* inputstream, std::FILE* outputstream, bool text, bool stream,
                 bool noprob) {
  input = inputstream;
  output = outputstream;
  textmode = text;
  streammode = stream;
  noprobability = noprob;
  lastcoded = blocknumber = variant2blocks = bytesin = bytesout = 0;
  readahead = 0;
  inputended = false;
  rawrunstart = 0;
  releasebuffers();

  windowsize = std::min(packwindow, windowlimit);
  // The set-up in front of the file writes links[W - 64]: a smaller window
  // cannot hold it, and raising it silently would store a window not used.
  if (!textmode && !streammode && !noprobability && windowsize < smallestwindow) return 2;
  if (!noprobability) {
    packwindow = windowsize;
    pairs.reset(new (std::nothrow) pairentry[pairentries]);
    treebits.reset(new (std::nothrow) std::uint8_t[codertreebytes]());
    if (!windowbuffer.allocate(windowsize) || !linkbuffer.allocate(windowsize) || !pairs || !treebits) {
      releasebuffers();
      return 1;
    }
  }
  grid.reset(new (std::nothrow) std::uint8_t[16384]());
  if (!grid) {
    releasebuffers();
    return 1;
  }
  host().showprogress(hostpoint::compressstart, 0, 0);
  return 0;
}

void kavrel::releasebuffers() {
  windowbuffer.release();
  linkbuffer.release();
  pairs.reset();
  treebits.reset();
  grid.reset();
}

void kavrel::compress() {
  textlike = false;
  bool noflags = !textmode && !streammode && !noprobability;
  textflagbytes = noflags ? 1 : 0;
  if (noflags) {
    textlike = prescan();
    std::uint8_t textflag = textlike ? 1 : 0;
    std::putc(packprotected ? textflag ^ packkey : textflag, output);
    if (!textlike) std::fill(std::begin(windowcounts), std::end(windowcounts), 1u);
    setupwindow();
  }
  if ((textmode && !streammode) || textlike) {
    runtextcoder(noflags);
    releasebuffers();
    return;
  }

  out.start(output, packprotected, packkey);
  percentgate.start(packsize);
  inputstart = position(input);
  std::uint32_t got = 0;
  for (;;) {
    got = readblock();
    ++blocknumber;
    if (got == 0 && blocknumber == 1) break;
    if (got < 64 || inputended) break;
    if (haswindow()) std::copy(block, block + 64, window() + windowsize);
    codeblock();
    if (inputended) {
      got = 0;  // a run continuation reached the end: no short last block
      break;
    }
    if (haswindow()) keepwindow();
  }
  if (blocknumber > 1 || got > 0) {
    if (!streammode && blocknumber > 1 && blocknumber - lastcoded > 1) putrawrun();
    for (std::uint32_t i = 0; i < got; ++i) out.put(block[i], 8);
  }
  out.finish();
  bytesout = streambytes();
  releasebuffers();
}

// The pre-scan's verdict: text-like when the 24 rarest byte values make up
// less than 3 % of the first megabyte. The sums and the ratio are single
// precision, so the verdict does not depend on the compiler's float width.
bool kavrel::prescan() {
  std::int64_t start = position(input);
  std::uint32_t limit = packsize == 0 ? prescanlimit : std::min(packsize, prescanlimit);
  std::uint32_t counts[256] = {};
  std::vector<std::uint8_t> chunk(65536);
  for (std::uint32_t done = 0; done < limit;) {
    std::size_t want = std::min<std::size_t>(chunk.size(), limit - done);
    std::size_t got = std::fread(chunk.data(), 1, want, input);
    for (std::size_t i = 0; i < got; ++i) ++counts[chunk[i]];
    done += static_cast<std::uint32_t>(got);
    if (got < want) break;
  }
  seek(input, start);
  std::sort(std::begin(counts), std::end(counts), std::greater<>());
  float rare = 0, total = 0;
  for (int i = 0; i < 256; ++i) {
    total += static_cast<float>(counts[i]);
    if (i >= 232) rare += static_cast<float>(counts[i]);
  }
  float ratio = rare / total;
  float share = ratio * 100.0f;
  return !(share >= 3.0f);  // also for 0 / 0, an empty input
}

// The history in front of the file: zero bytes in which the pair (0, 0) was
// last seen at position 62 of block 0.
void kavrel::setupwindow() {
  std::uint32_t w = windowsize;
  std::fill(window(), window() + w + 64, std::uint8_t{0});
  std::fill(pairs.get(), pairs.get() + pairentries, pairentry{~0u, ~0u});
  std::uint32_t* link = links();
  std::fill(link, link + w + 64, ~0u);
  link[w - 64] = nopairposition(w);
  std::fill(link + w - 63, link + w - 1, 1u);
  pairs[0] = {62, 0};
}

void kavrel::runtextcoder(bool wroteflag) {
  std::uint32_t written = textencode(input, output);
  bytesout = written + (wroteflag ? 1 : 0);
}

// Reads up to 64 bytes into block. A read fails at the end of the input and
// once bytesin has reached a nonzero packsize; a failed read ends the input.
std::uint32_t kavrel::readblock() {
  std::uint32_t got = 0;
  while (got < 64) {
    if (packsize != 0 && bytesin >= packsize) {
      inputended = true;
      break;
    }
    int c = getc_unlocked(input);
    if (c == EOF) {
      inputended = true;
      break;
    }
    block[got++] = static_cast<std::uint8_t>(c);
    ++bytesin;
    countbyte();
  }
  return got;
}

void kavrel::countbyte() {
  if (packsize != 0) {
    if (!percentgate.due(bytesin)) return;
    percentgate.pass(bytesin);
  } else if (bytesin % unknownsizestep != 0) {
    return;
  }
  host().pausepoint();
  host().showprogress(hostpoint::compressbyte, bytesin, packsize, streambytes());
}

// Pair tables, links and window counts for the block at window[W .. W + 63],
// then the window moves on by one block.
void kavrel::keepwindow() {
  const std::uint32_t w = windowsize, b = blocknumber;
  std::uint8_t* bytes = window();
  std::uint32_t* link = links();
  pairentry* last = pairs.get();
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t p = w + i;
    std::uint32_t pair = std::uint32_t{bytes[p - 1]} << 8 | bytes[p];
    std::uint32_t pb = last[pair].pairblock, pp = last[pair].pairpos;
    link[p - 1] = (b - pb > w / 64 || pp >= 64) ? nopairposition(w) : (b - pb) * 64 - pp + i - 1;
    last[pair] = i > 0 ? pairentry{i - 1, b} : pairentry{63, b - 1};
  }
  countwindowblock(windowcounts, bytes, w, b);
  windowbuffer.advance();
  linkbuffer.advance();
}

void kavrel::codeblock() {
  std::fill(std::begin(present), std::end(present), std::uint8_t{0});
  blockbits.clear();
  readahead = 0;
  for (std::uint8_t byte : block) present[byte >> 3] |= static_cast<std::uint8_t>(0x80 >> (byte & 7));

  std::uint32_t cost[5] = {notapplicable, notapplicable, notapplicable, notapplicable, notapplicable};
  cost[0] = modelled(0);
  if (!streammode) {
    if (cost[0] > takenlimit) {
      if (blocknumber - lastcoded < 7 && readahead == 0) {
        cost[2] = methods->fivebitradix(*this, 0);
        cost[3] = methods->tenbitradix(*this, 0);
        cost[4] = methods->gridprobe(*this, 0);
      }
      if (std::min({cost[2], cost[3], cost[4]}) > takenlimit && readahead == 0) {
        if (blocknumber - lastcoded == 1) rawrunstart = inputposition() - 64;
        return;
      }
    }
  } else if (cost[0] > takenlimit && readahead == 0) {
    // A run continuation already consumed its bytes: the block must go with
    // them through modelled, never as a raw block or by another method that
    // would drop them.
    cost[2] = methods->fivebitradixcodes && fivebitradixfits() ? takenlimit : notapplicable;
    cost[3] = methods->tenbitradix(*this, 0);
    cost[4] = methods->gridprobe(*this, 0);
    if (std::min({cost[2], cost[3], cost[4]}) > takenlimit) {
      putbits(rawblock());
      return;
    }
  }

  std::uint32_t method = 0;
  for (std::uint32_t i : {2u, 3u, 4u})
    if (cost[i] <= takenlimit && cost[i] < cost[method]) method = i;
  if (cost[method] > takenlimit) method = 0;  // only with a run continuation

  if (method == 0) {
    bytesin += readahead;
    codelength = modelled(1);
  } else if (method == 2) {
    codelength = methods->fivebitradix(*this, 1);
  } else if (method == 3) {
    codelength = methods->tenbitradix(*this, 1);
  } else {
    codelength = methods->gridprobe(*this, 1);
  }
  if (codelength != cost[method]) checkconsistency(method, cost[method]);
  codelength = putheader(method);
  if (!streammode && blocknumber - lastcoded > 1) putrawrun();
  putbits(codelength);
  lastcoded = blocknumber;
}

// A method whose code differs from its cost is a fault in the method: shown,
// then coding goes on with the coded length, which the decoder follows.
void kavrel::checkconsistency(std::uint32_t method, std::uint32_t costed) {
  std::vector<hostvalue> values = {blocknumber, method, costed, codelength, submodel};
  if (!streammode) {
    values.emplace_back(literalvariant);
    values.emplace_back(readahead);
    for (std::uint8_t byte : block) values.emplace_back(byte);
  }
  host().showmessage(hostpoint::blockcheck, values);
  host().waitkey(hostpoint::blockcheck);
}

std::uint32_t kavrel::modelled(std::uint32_t mode) {
  if (mode == 1) {
    scratchbits.clear();
    std::uint32_t length = submodel == 0   ? methods->runsmodel(*this, 1)
                           : submodel == 1 ? methods->matchesmodel(*this, 1)
                                           : methods->alphabetmodel(*this, 1);
    blockbits = scratchbits;
    return length;
  }
  if (mode != 0) return notapplicable;

  std::int64_t start = inputposition();
  if (haswindow()) {
    if (blocknumber == 1 || blocknumber % 4 == 0) buildhuffman();
    findmatches();  // sets every position's result
  } else {
    clearmatches();
  }
  readahead = 0;
  std::uint32_t r = methods->runsmodel(*this, 0);
  std::uint32_t m = haswindow() ? methods->matchesmodel(*this, 0) : notapplicable;
  std::uint32_t a = methods->alphabetmodel(*this, 0);
  if (r >= 512 && m >= 512 && a >= 512 && readahead == 0) return notapplicable;

  // Ties favour runsmodel, then matchesmodel; a continuation of 64 bytes or
  // more always keeps runsmodel.
  submodel = 0;
  std::uint32_t cost = r;
  if (r > m && a >= m && readahead < 64) {
    submodel = 1;
    cost = m;
  } else if (r > a && m > a && readahead < 64) {
    submodel = 2;
    cost = a;
  }
  if (readahead > 0 && submodel != 0) {
    seek(input, start);
    readahead = 0;
    inputended = false;
  }
  return cost;
}

// The block header goes in front of the code: "01" and 2 method bits in
// Normal framing, only the method bits right after a raw run; Stream framing
// has its own headers. Returns the code length with the header.
std::uint32_t kavrel::putheader(std::uint32_t method) {
  static constexpr std::uint32_t methodbits[5] = {0, 0, 1, 2, 3};
  if (streammode) {
    headerbits = method == 0 ? 0b01000 : 0b0100 | methodbits[method];
    headerlength = method == 0 ? 5 : 4;
  } else if (blocknumber - lastcoded < 2) {
    headerbits = 0b0100 | methodbits[method];
    headerlength = 4;
  } else {
    headerbits = methodbits[method];
    headerlength = 2;
  }
  return codelength + headerlength;
}

// Sends the first n bits of the header and the code, header first.
void kavrel::putbits(std::uint32_t n) {
  assert(n >= headerlength);
  out.put(headerbits, headerlength);
  out.put(blockbits, n - headerlength);
  headerlength = 0;
}

std::uint32_t kavrel::rawblock() {
  headerlength = 0;
  blockbits.clear();
  if (block[0] < 128) blockbits.putbit(0);
  for (std::uint32_t i = 0; i < 64; i += 4)
    blockbits.put(std::uint32_t{block[i]} << 24 | std::uint32_t{block[i + 1]} << 16 |
                      std::uint32_t{block[i + 2]} << 8 | block[i + 3],
                  32);
  return blockbits.length();
}

bool kavrel::fivebitradixfits() const {
  for (std::uint32_t group = 0, start = 2; start < 512; ++group, start += 5) {
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < 5; ++i) bits = bits << 1 | cellbit(start + i);
    if (group < 8 ? (bits >> 1) == 0b1111 : bits == 0b11111) return false;
  }
  return true;
}

// g - 1 blocks in the run: "11" for g = 2, then classes of growing width.
// g = 4737 has no place in the 12-bit class; the 32-bit class carries it as
// 0xFFFFFFFF, which the reader's 32-bit sum 4738 + value turns back into 4737.
void kavrel::putrunheader(std::uint32_t g) {
  if (g == 2) {
    out.put(0b11, 2);
  } else if (g <= 6) {
    out.put(0b1000 | (g - 3), 4);
  } else if (g <= 30) {
    out.put(g - 7, 7);
  } else if (g == 31) {
    out.put(0b00110001, 8);
  } else if (g == 32) {
    out.put(0b001100000, 9);
  } else if (g <= 64) {
    out.put(0b001100001u << 5 | (g - 33), 14);
  } else if (g <= 128) {
    out.put(0b0011001u << 6 | (g - 65), 13);
  } else if (g <= 640) {
    out.put(0b0011010u << 9 | (g - 129), 16);
  } else if (g <= 4736) {
    out.put(0b0011011u << 12 | (g - 641), 19);
  } else {
    out.put(0b0011100, 7);
    out.put(g - 4738, 32);  // 4737 wraps to 0xFFFFFFFF
  }
}

// A byte after 0xFF in the same run takes 7, 8 or 9 bits.
void kavrel::putrawbyte(std::uint32_t value, std::uint32_t previous) {
  if (previous != 0xFF)
    out.put(value, 8);
  else if (value < 32)
    out.put(value, 7);
  else if (value < 192)
    out.put(value + 32, 8);
  else
    out.put(value + 256, 9);
}

// Writes the pending raw run: its header, then its blocks read again from
// the input, which the run left behind without buffering them.
void kavrel::putrawrun() {
  std::uint32_t g = blocknumber - lastcoded;
  putrunheader(g);
  std::int64_t resume = inputposition();
  seek(input, rawrunstart);
  std::uint64_t left = std::uint64_t{g - 1} * 64;
  std::uint32_t previous = 0;
  std::uint8_t chunk[4096];
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
    std::size_t got = std::fread(chunk, 1, want, input);
    // A file that shrank while it was read: its missing bytes go as zeros.
    std::fill(chunk + got, chunk + want, std::uint8_t{0});
    for (std::size_t i = 0; i < want; ++i) {
      putrawbyte(chunk[i], previous);
      previous = chunk[i];
      if (streambytes() % rawrunprogressstep == 0)
        host().showprogress(hostpoint::rawrunbyte, streambytes(), packsize);
    }
    left -= want;
  }
  seek(input, resume);
}
