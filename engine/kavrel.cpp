// The compressor's driver: the pre-scan and the hand-over to the text coder,
// the block loop with the choice of method, and the window and pair-table
// upkeep. The framing's bits are written in framing.cpp.
#include "engine/kavrel.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/textcoder.h"

constexpr kavrelmethods kavrelproductmethods = {
    [](kavrel& coder, methodmode mode) { return coder.runsmodel(mode); },
    [](kavrel& coder, methodmode mode) { return coder.matchesmodel(mode); },
    [](kavrel& coder, methodmode mode) { return coder.alphabetmodel(mode); },
    [](kavrel& coder, methodmode mode) { return coder.fivebitradix(mode); },
    [](kavrel& coder, methodmode mode) { return coder.tenbitradix(mode); },
    [](kavrel& coder, methodmode mode) { return coder.gridprobe(mode); },
    true,
};

namespace {
constexpr std::uint32_t prescanlimit = 1048576;
constexpr std::uint32_t pairentries = 65536;
constexpr std::uint32_t unknownsizestep = 8192;  // progress step when the size is unknown
}  // namespace

status kavrel::init(bytesource& inputsource, bytesink& outputsink, codingflags flags, const packvalues& settings,
                    codinghost& progress) {
  input.start(inputsource);
  output_ = &outputsink;
  host_ = &progress;
  textmode = flags.textmode;
  streammode = flags.streammode;
  noprobability = flags.noprobability;
  values = settings;
  lastcoded = blocknumber = bytesin = bytesout = 0;
  literals.variant2blocks = 0;
  readahead = 0;
  inputended = false;
  rawrunstart = 0;
  textflagfailed = false;
  releasebuffers();

  windowsize = std::min(values.packwindow, windowlimit);
  // The set-up in front of the file writes links[W - 64]: a smaller window
  // cannot hold it, and raising it silently would store a window not used.
  if (windowtoosmall(windowsize, flags)) return status::smallwindow;
  if (!noprobability) {
    pairs.reset(new (std::nothrow) pairentry[pairentries]);
    if (!windowbuffer.allocate(windowsize) || !linkbuffer.allocate(windowsize) || !pairs) {
      releasebuffers();
      return status::nomemory;
    }
  }
  grid.reset(new (std::nothrow) std::uint8_t[gridbytes]());
  if (!grid) {
    releasebuffers();
    return status::nomemory;
  }
  host().showprogress(codingpoint::compressstart, 0, 0);
  return status::ok;
}

void kavrel::releasebuffers() {
  windowbuffer.release();
  linkbuffer.release();
  pairs.reset();
  grid.reset();
}

status kavrel::compress() {
  textlike = false;
  bool noflags = !textmode && !streammode && !noprobability;
  textflagbytes = noflags ? 1 : 0;
  if (noflags) {
    textlike = prescan();
    puttextflag(textlike);
    if (!textlike) std::fill(std::begin(windowcounts), std::end(windowcounts), 1u);
    setupwindow();
  }
  bool written = !textflagfailed;
  if ((textmode && !streammode) || textlike) {
    sinkwriter text(*output_);
    bytesout = textflagbytes + textencode(input, text, values.packsize, host());
    written = text.finish() && written;
  } else {
    out.start(*output_, values.packprotected, values.packkey);
    percentgate.start(values.packsize);
    inputstart = input.position();
    std::uint32_t got = 0;
    for (;;) {
      got = readblock();
      ++blocknumber;
      if (got == 0 && blocknumber == 1) break;
      if (got < blockbytes || inputended) break;
      if (haswindow()) std::copy(block, block + blockbytes, window() + windowsize);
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
    written = out.finish() && written;
    bytesout = streambytes();
  }
  releasebuffers();
  if (input.failed()) return status::readfailed;
  return written ? status::ok : status::writefailed;
}

// The pre-scan's verdict: text-like when the 24 rarest byte values make up
// less than 3 % of the first megabyte. The sums and the ratio are single
// precision, so the verdict does not depend on the compiler's float width.
bool kavrel::prescan() {
  std::uint64_t start = input.position();
  std::uint32_t limit = values.packsize == 0 ? prescanlimit : std::min(values.packsize, prescanlimit);
  std::uint32_t counts[256] = {};
  for (std::uint32_t done = 0; done < limit; ++done) {
    int byte = input.get();
    if (byte == sourcereader::endofinput) break;
    ++counts[byte];
  }
  input.seek(start);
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
  std::fill(window(), window() + w + blockbytes, std::uint8_t{0});
  std::fill(pairs.get(), pairs.get() + pairentries, pairentry{~0u, ~0u});
  std::uint32_t* link = links();
  std::fill(link, link + w + blockbytes, ~0u);
  link[w - blockbytes] = nopairposition(w);
  std::fill(link + w - 63, link + w - 1, 1u);
  pairs[0] = {62, 0};
}

// Reads up to 64 bytes into block. A read fails at the end of the input and
// once bytesin has reached a nonzero packsize; a failed read ends the input.
std::uint32_t kavrel::readblock() {
  std::uint32_t got = 0;
  while (got < blockbytes) {
    if (values.packsize != 0 && bytesin >= values.packsize) {
      inputended = true;
      break;
    }
    int c = input.get();
    if (c == sourcereader::endofinput) {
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
  if (values.packsize != 0) {
    if (!percentgate.due(bytesin)) return;
    percentgate.pass(bytesin);
  } else if (bytesin % unknownsizestep != 0) {
    return;
  }
  host().pausepoint();
  host().showprogress(codingpoint::compressbyte, bytesin, values.packsize, streambytes());
}

// Pair tables, links and window counts for the block at window[W .. W + 63],
// then the window moves on by one block.
void kavrel::keepwindow() {
  const std::uint32_t w = windowsize, b = blocknumber;
  std::uint8_t* bytes = window();
  std::uint32_t* link = links();
  pairentry* last = pairs.get();
  for (std::uint32_t i = 0; i < blockbytes; ++i) {
    std::uint32_t p = w + i;
    std::uint32_t pair = std::uint32_t{bytes[p - 1]} << 8 | bytes[p];
    std::uint32_t pb = last[pair].pairblock, pp = last[pair].pairpos;
    link[p - 1] = (b - pb > w / blockbytes || pp >= blockbytes) ? nopairposition(w) : (b - pb) * blockbytes - pp + i - 1;
    last[pair] = i > 0 ? pairentry{i - 1, b} : pairentry{blockbytes - 1, b - 1};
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

  constexpr methodmode cost = methodmode::cost, code = methodmode::code;
  std::uint32_t costs[5] = {notapplicable, notapplicable, notapplicable, notapplicable, notapplicable};
  costs[0] = modelled(cost);
  if (!streammode) {
    if (costs[0] > takenlimit) {
      if (blocknumber - lastcoded < 7 && readahead == 0) {
        costs[2] = methods->fivebitradix(*this, cost);
        costs[3] = methods->tenbitradix(*this, cost);
        costs[4] = methods->gridprobe(*this, cost);
      }
      if (std::min({costs[2], costs[3], costs[4]}) > takenlimit && readahead == 0) {
        if (blocknumber - lastcoded == 1) rawrunstart = inputposition() - blockbytes;
        return;
      }
    }
  } else if (costs[0] > takenlimit && readahead == 0) {
    // A run continuation already consumed its bytes: the block must go with
    // them through modelled, never as a raw block or by another method that
    // would drop them.
    costs[2] = methods->fivebitradixcodes && fivebitradixfits() ? takenlimit : notapplicable;
    costs[3] = methods->tenbitradix(*this, cost);
    costs[4] = methods->gridprobe(*this, cost);
    if (std::min({costs[2], costs[3], costs[4]}) > takenlimit) {
      putbits(rawblock());
      return;
    }
  }

  std::uint32_t method = 0;
  for (std::uint32_t i : {2u, 3u, 4u})
    if (costs[i] <= takenlimit && costs[i] < costs[method]) method = i;
  if (costs[method] > takenlimit) method = 0;  // only with a run continuation

  if (method == 0) {
    bytesin += readahead;
    codelength = modelled(code);
  } else if (method == 2) {
    codelength = methods->fivebitradix(*this, code);
  } else if (method == 3) {
    codelength = methods->tenbitradix(*this, code);
  } else {
    codelength = methods->gridprobe(*this, code);
  }
  if (codelength != costs[method]) checkconsistency(method, costs[method]);
  codelength = putheader(method);
  if (!streammode && blocknumber - lastcoded > 1) putrawrun();
  putbits(codelength);
  lastcoded = blocknumber;
}

// A method whose code differs from its cost is a fault in the method: shown,
// then coding goes on with the coded length, which the decoder follows.
void kavrel::checkconsistency(std::uint32_t method, std::uint32_t costed) {
  std::vector<hostvalue> shown = {blocknumber, method, costed, codelength, static_cast<std::uint32_t>(submodel)};
  if (!streammode) {
    shown.emplace_back(literals.literalvariant);
    shown.emplace_back(readahead);
    for (std::uint8_t byte : block) shown.emplace_back(byte);
  }
  host().showmessage(codingpoint::blockcheck, shown);
  host().waitkey(codingpoint::blockcheck);
}

std::uint32_t kavrel::modelled(methodmode mode) {
  if (mode == methodmode::code) {
    scratchbits.clear();
    std::uint32_t length = submodel == submodelkind::runsmodel      ? methods->runsmodel(*this, mode)
                           : submodel == submodelkind::matchesmodel ? methods->matchesmodel(*this, mode)
                                                                    : methods->alphabetmodel(*this, mode);
    blockbits = scratchbits;
    return length;
  }

  std::uint64_t start = inputposition();
  if (haswindow()) {
    if (blocknumber == 1 || blocknumber % 4 == 0) buildhuffman();
    findmatches();  // sets every position's result
  } else {
    matches.clearmatches();
  }
  readahead = 0;
  std::uint32_t r = methods->runsmodel(*this, mode);
  std::uint32_t m = haswindow() ? methods->matchesmodel(*this, mode) : notapplicable;
  std::uint32_t a = methods->alphabetmodel(*this, mode);
  if (r >= blockbitcount && m >= blockbitcount && a >= blockbitcount && readahead == 0) return notapplicable;

  // Ties favour runsmodel, then matchesmodel; a continuation of 64 bytes or
  // more always keeps runsmodel.
  submodel = submodelkind::runsmodel;
  std::uint32_t cost = r;
  if (r > m && a >= m && readahead < blockbytes) {
    submodel = submodelkind::matchesmodel;
    cost = m;
  } else if (r > a && m > a && readahead < blockbytes) {
    submodel = submodelkind::alphabetmodel;
    cost = a;
  }
  if (readahead > 0 && submodel != submodelkind::runsmodel) {
    input.seek(start);
    readahead = 0;
    inputended = false;
  }
  return cost;
}

bool kavrel::fivebitradixfits() const {
  for (std::uint32_t group = 0, start = 2; start < blockbitcount; ++group, start += 5) {
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < 5; ++i) bits = bits << 1 | cellbit(start + i);
    if (group < 8 ? (bits >> 1) == 0b1111 : bits == 0b11111) return false;
  }
  return true;
}
