// The compressor's driver: the pre-scan and the hand-over to the text coder,
// the block loop with the choice of method, and the run continuation. The
// framing's bits are written in framing.cpp, the window kept in
// compressorwindow.cpp.
#include "engine/kavrel.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/textcoder.h"

namespace {
constexpr std::uint32_t prescanlimit = 1048576;
constexpr std::uint32_t unknownsizestep = 8192;  // progress step when the size is unknown
// While this many blocks or more wait in a raw run, only `modelled` is tried.
constexpr std::uint32_t pendinglimit = 6;
}  // namespace

kavrel::kavrel() : methods_(productmethods) {}
kavrel::kavrel(kavrelmethods& methods) : methods_(methods) {}
kavrel::~kavrel() = default;

status kavrel::init(bytesource& input, bytesink& output, codingflags flags, const packvalues& values,
                    codinghost& host) {
  input_.start(input, &host);
  output_ = &output;
  host_ = &host;
  values_ = values;
  textmode = flags.textmode;
  current.streammode = flags.streammode;
  current.noprobability = flags.noprobability;
  current.blocknumber = lastcoded = bytesin = bytesout = 0;
  continuation = {};
  inputended = false;
  rawrunstart = 0;
  textflagfailed = false;
  methods_.startfile();
  releasebuffers();

  windowsize = std::min(values_.packwindow, windowlimit);
  // The set-up in front of the file writes links[W - 64]: a smaller window
  // cannot hold it, and raising it silently would store a window not used.
  if (windowtoosmall(windowsize, flags)) return status::smallwindow;
  if (!current.noprobability && !window.allocate(windowsize)) return status::nomemory;
  grid.reset(new (std::nothrow) std::uint8_t[gridbytes]());
  if (!grid) {
    releasebuffers();
    return status::nomemory;
  }
  host_->showprogress(codingpoint::compressstart, 0, 0);
  return status::ok;
}

void kavrel::releasebuffers() {
  window.release();
  grid.reset();
}

status kavrel::compress() {
  textlike = false;
  bool noflags = !textmode && haswindow();
  textflagbytes = noflags ? 1 : 0;
  if (noflags) {
    textlike = prescan();
    puttextflag(textlike);
    // The text coder has no use for the window: its set-up (some 600 KB)
    // would cost a small file more than its coding.
    if (!textlike) window.setup();
  }
  bool written = !textflagfailed;
  if ((textmode && !current.streammode) || textlike) {
    sinkwriter text(*output_);
    bytesout = textflagbytes + textencode(input_, text, values_.packsize, *host_);
    written = text.finish() && written;
  } else {
    out.start(*output_, values_.packprotected, values_.packkey);
    percentgate.start(values_.packsize);
    inputstart = input_.position();
    std::uint32_t got = 0;
    for (;;) {
      got = readblock();
      ++current.blocknumber;
      if (got == 0 && current.blocknumber == 1) break;
      if (got < blockbytes || inputended) break;
      if (haswindow()) window.place(current.block);
      codeblock();
      if (inputended) {
        got = 0;  // a run continuation reached the end: no short last block
        break;
      }
      if (haswindow()) window.keep(current.blocknumber);
    }
    if (current.blocknumber > 1 || got > 0) {
      if (!current.streammode && current.blocknumber > 1 && current.blocknumber - lastcoded > 1) putrawrun();
      for (std::uint32_t i = 0; i < got; ++i) out.put(current.block[i], 8);
    }
    written = out.finish() && written;
    bytesout = streambytes();
  }
  releasebuffers();
  if (input_.failed()) return status::readfailed;
  return written ? status::ok : status::writefailed;
}

// The pre-scan's verdict: text-like when the 24 rarest byte values make up
// less than 3 % of the first megabyte. The sums and the ratio are single
// precision, so the verdict does not depend on the compiler's float width.
bool kavrel::prescan() {
  std::uint64_t start = input_.position();
  std::uint32_t limit = values_.packsize == 0 ? prescanlimit : std::min(values_.packsize, prescanlimit);
  std::uint32_t counts[256] = {};
  for (std::uint32_t done = 0; done < limit;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(limit - done, input_.athand()));
    for (const std::uint8_t* byte = input_.data(); byte != input_.data() + piece; ++byte) ++counts[*byte];
    input_.advance(piece);
    done += piece;
    if (done == limit) break;
    const int byte = input_.get();  // refills the buffer
    if (byte == sourcereader::endofinput) break;
    ++counts[byte];
    ++done;
  }
  input_.seek(start);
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

// Reads up to 64 bytes into the block. A read fails at the end of the input
// and once bytesin has reached a nonzero packsize; a failed read ends the
// input. The bytes are taken from the reader's buffer in pieces; progress
// goes to countbyte at every count where it may show something.
std::uint32_t kavrel::readblock() {
  std::uint32_t wanted = blockbytes;
  if (values_.packsize != 0 && (bytesin >= values_.packsize || values_.packsize - bytesin < blockbytes)) {
    wanted = bytesin >= values_.packsize ? 0 : values_.packsize - bytesin;
    inputended = true;  // the read after the last byte allowed fails
  }
  std::uint32_t got = 0;
  while (got < wanted) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(wanted - got, input_.athand()));
    std::copy(input_.data(), input_.data() + piece, current.block + got);
    input_.advance(piece);
    got += piece;
    if (got == wanted) break;
    const int c = input_.get();  // refills the buffer
    if (c == sourcereader::endofinput) {
      inputended = true;
      break;
    }
    current.block[got++] = static_cast<std::uint8_t>(c);
  }
  const std::uint32_t before = bytesin;
  bytesin += got;
  if (values_.packsize != 0) {
    for (std::uint32_t count = before; percentgate.due(bytesin);) {
      count = static_cast<std::uint32_t>(percentgate.opensafter(count));
      countbyte(count);
    }
  } else if (bytesin / unknownsizestep != before / unknownsizestep) {
    countbyte(bytesin / unknownsizestep * unknownsizestep);
  }
  return got;
}

// Shows the progress of `count` bytes read, when it shows something new;
// also where a run may be paused.
void kavrel::countbyte(std::uint32_t count) {
  if (values_.packsize != 0) {
    if (!percentgate.due(count)) return;
    percentgate.pass(count);
  } else if (count % unknownsizestep != 0) {
    return;
  }
  host_->pausepoint();
  host_->showprogress(codingpoint::compressbyte, count, values_.packsize, streambytes());
}

void kavrel::codeblock() {
  current.markpresent();
  blockbits.clear();

  constexpr methodmode cost = methodmode::cost, code = methodmode::code;
  std::uint32_t costs[5] = {notapplicable, notapplicable, notapplicable, notapplicable, notapplicable};
  costs[0] = modelled(cost);
  const std::uint32_t readahead = continuation.readahead;
  const std::uint32_t pending = current.blocknumber - lastcoded - 1;  // blocks of the raw run before it
  // A block that modelled does not code goes to another method or as raw
  // bytes, unless a run continuation has consumed the bytes after it: then
  // it goes with them through modelled, as no other coding holds them.
  if (costs[0] > takenlimit && readahead == 0) {
    if (current.streammode || pending < pendinglimit) {
      costs[2] = methods_.fivebitradix(cost, current, blockbits);
      costs[3] = methods_.tenbitradix(cost, current, blockbits);
      costs[4] = methods_.gridprobe(cost, current, blockbits);
    }
    if (std::min({costs[2], costs[3], costs[4]}) > takenlimit) {
      if (current.streammode) {
        putbits(rawblock());
      } else if (pending == 0) {
        rawrunstart = inputposition() - blockbytes;  // the first block of a new run
      }
      return;
    }
  }

  std::uint32_t method = 0;
  for (std::uint32_t i : {2u, 3u, 4u})
    if (costs[i] <= takenlimit && costs[i] < costs[method]) method = i;
  if (costs[method] > takenlimit) method = 0;  // only with a run continuation

  if (method == 0) {
    bytesin += readahead;
    if (continuation.inputended) inputended = true;
    codelength = modelled(code);
  } else if (method == 2) {
    codelength = methods_.fivebitradix(code, current, blockbits);
  } else if (method == 3) {
    codelength = methods_.tenbitradix(code, current, blockbits);
  } else {
    codelength = methods_.gridprobe(code, current, blockbits);
  }
  if (codelength != costs[method]) checkconsistency(method, costs[method]);
  codelength = putheader(method);
  if (!current.streammode && pending > 0) putrawrun();
  putbits(codelength);
  lastcoded = current.blocknumber;
}

// A method whose code differs from its cost is a fault in the method: shown,
// then coding goes on with the coded length, which the decoder follows.
void kavrel::checkconsistency(std::uint32_t method, std::uint32_t costed) {
  std::vector<hostvalue> shown = {current.blocknumber, method, costed, codelength,
                                  static_cast<std::uint32_t>(submodel)};
  if (!current.streammode) {
    shown.emplace_back(methods_.literalvariant());
    shown.emplace_back(continuation.readahead);
    for (std::uint8_t byte : current.block) shown.emplace_back(byte);
  }
  host_->showmessage(codingpoint::blockcheck, shown);
  host_->waitkey(codingpoint::blockcheck);
}

std::uint32_t kavrel::modelled(methodmode mode) {
  if (mode == methodmode::code) {
    return submodel == submodelkind::runsmodel      ? methods_.runsmodel(mode, current, continuation, blockbits)
           : submodel == submodelkind::matchesmodel ? methods_.matchesmodel(mode, current, window.view(), blockbits)
                                                    : methods_.alphabetmodel(mode, current, blockbits);
  }

  const std::uint64_t start = inputposition();
  // A continuation may take the bytes up to a nonzero packsize, where the
  // reads of the next block would end the input too, and no more than bytesin
  // can count.
  std::uint32_t limit = ~std::uint32_t{0} - bytesin;
  if (values_.packsize != 0) limit = std::min(limit, values_.packsize - bytesin);
  continuation = {&input_, limit, 0, false};
  std::uint32_t r = methods_.runsmodel(mode, current, continuation, blockbits);
  std::uint32_t m = haswindow() ? methods_.matchesmodel(mode, current, window.view(), blockbits) : notapplicable;
  std::uint32_t a = methods_.alphabetmodel(mode, current, blockbits);
  const std::uint32_t readahead = continuation.readahead;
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
  if (readahead > 0 && submodel != submodelkind::runsmodel) dropcontinuation(start);
  return cost;
}

// Another coding won the block: the continued bytes go back to the input.
void kavrel::dropcontinuation(std::uint64_t start) {
  input_.seek(start);
  continuation.readahead = 0;
  continuation.inputended = false;
}
