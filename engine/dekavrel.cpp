// The decompressor's driver: reads the framing of the packed stream, restores
// raw runs, Stream raw blocks and the tail, keeps the window and counts of the
// method decoder protocol, and hands text-coded entries to the text decoder.
#include "engine/dekavrel.h"

#include <algorithm>

#include "engine/processvalues.h"
#include "engine/textcoder.h"

constexpr dekavrelmethods dekavrelproductmethods = {
    [](dekavrel& decoder) { return decoder.runsmodel(); },
    [](dekavrel& decoder) { return decoder.matchesmodel(); },
    [](dekavrel& decoder) { return decoder.alphabetmodel(); },
    [](dekavrel& decoder) { return decoder.fivebitradix(); },
    [](dekavrel& decoder) { return decoder.tenbitradix(); },
    [](dekavrel& decoder) { return decoder.gridprobe(); },
};

namespace {
constexpr std::uint32_t defaultwindow = 16384;
constexpr std::uint32_t largestwindow = 65536;  // the compressor uses no more
constexpr std::uint32_t rawrunprogressstep = 1024;
}  // namespace

void dekavrel::init(std::FILE* inputstream, std::FILE* outputstream, bool stream, bool noprob,
                    bool text, std::uint32_t window, std::uint32_t size) {
  input = inputstream;
  output = outputstream;
  streammode = stream;
  noprobability = noprob;
  textmode = text;
  originalsize = size;
  bytesout = blocknumber = variant2blocks = submodel = 0;
  allocationfailed = false;
  releasebuffers();
  windowsize = window;

  grid.reset(new (std::nothrow) std::uint8_t[16384]());
  if (!grid) {
    host().showmessage(hostpoint::decodeallocouter);
    allocationfailed = true;
  }
  if (haswindow()) {
    windowsize = window == 0 ? defaultwindow : std::min(window, largestwindow);
    treebits.reset(new (std::nothrow) std::uint8_t[decodertreebytes]());
    if (!treebits || !windowbuffer.allocate(windowsize)) {
      host().showmessage(hostpoint::decodeallocwindow);
      allocationfailed = true;
    }
  }
  percentgate.start(unpacksize);
}

void dekavrel::releasebuffers() {
  windowbuffer.release();
  treebits.reset();
  grid.reset();
}

status dekavrel::decompress() {
  status result = allocationfailed ? status::nomemory : decodeall();
  releasebuffers();
  if (result == status::corrupt && std::ferror(input)) result = status::ioerror;
  if (result == status::ok && std::ferror(output)) result = status::ioerror;
  if (result == status::corrupt) host().showmessage(hostpoint::corruptstream, {entryname});
  return result;
}

status dekavrel::decodeall() {
  if (haswindow()) std::fill(window(), window() + windowsize + 64, std::uint8_t{0});
  in.start(input, unpackprotected, unpackkey);
  bool textcoded = textmode && !streammode;
  if (!textmode && !streammode && !noprobability) {
    int textflag = std::getc(input);
    if (textflag == EOF) return originalsize == 0 ? status::ok : status::corrupt;
    if (unpackprotected) textflag ^= unpackkey;
    textcoded = textflag != 0;
    if (!textcoded) std::fill(std::begin(windowcounts), std::end(windowcounts), 1u);
  }
  if (textcoded) {
    status result = textdecode(input, output, originalsize);
    bytesout = originalsize;
    return result;
  }

  while (bytesout < originalsize) {
    if (remaining() >= 64) {
      status result = decodeblock();
      if (result != status::ok) return result;
    } else {
      restoretail();
    }
    if (in.ranout()) return status::corrupt;
  }
  return status::ok;
}

// The bytes after the last full block, 8 bits each.
void dekavrel::restoretail() {
  bool showprogress = originalsize > 64;
  while (bytesout < originalsize) {
    putc_unlocked(static_cast<int>(in.get(8)), output);
    ++bytesout;
    if (showprogress) progress(bytesout, decodername::tail);
  }
}

status dekavrel::decodeblock() { return streammode ? decodestream() : decodenormal(); }

// Normal framing: a coded block, or a raw run and the coded block after it.
status dekavrel::decodenormal() {
  std::uint32_t g;
  if (in.getbit()) {
    g = in.getbit() ? 2 : 3 + in.get(2);
  } else if (in.getbit()) {
    return dispatch(in.get(2));
  } else {
    std::uint32_t v = in.get(5);
    if (v < 24) {
      g = v + 7;
    } else if (v == 24) {
      g = in.getbit() ? 31 : in.getbit() ? 33 + in.get(5) : 32;
    } else if (v == 25) {
      g = 65 + in.get(6);
    } else if (v == 26) {
      g = 129 + in.get(9);
    } else if (v == 27) {
      g = 641 + in.get(12);
    } else if (v == 28) {
      g = 4738 + in.get(32);  // 32-bit sum: 0xFFFFFFFF gives 4737
    } else {
      return status::corrupt;  // 29..31 are never written
    }
  }
  if (in.ranout() || g < 2 || std::uint64_t{g - 1} * 64 > remaining()) return status::corrupt;
  status result = getrawrun(g);
  if (result != status::ok || remaining() < 64) return result;
  return dispatch(in.get(2));
}

// Stream framing: a raw block with or without its leading "0", or a coded
// block behind "01000", "0101", "0110" or "0111".
status dekavrel::decodestream() {
  if (in.getbit()) return rawblock(1);
  if (!in.getbit()) return rawblock(0);
  std::uint32_t method = in.get(2);
  if (method == 0 && in.getbit() != 0) return status::corrupt;  // "01001" is never written
  return dispatch(method);
}

status dekavrel::dispatch(std::uint32_t method) {
  if (in.ranout()) return status::corrupt;
  status result = method == 0   ? modelled()
                  : method == 1 ? methods->fivebitradix(*this)
                  : method == 2 ? methods->tenbitradix(*this)
                                : methods->gridprobe(*this);
  if (result == status::ok && haswindow()) windowbuffer.advance();
  return result;
}

status dekavrel::modelled() {
  submodel = in.get(2);
  if (submodel < 2) return methods->runsmodel(*this);
  if (submodel == 3) return methods->alphabetmodel(*this);
  // Matches need the window: a file without one never holds them.
  return haswindow() ? methods->matchesmodel(*this) : status::corrupt;
}

status dekavrel::rawblock(std::uint32_t firstbit) {
  std::uint32_t before = bytesout;
  for (std::uint32_t k = 0; k < 64; ++k) {
    block[k] = static_cast<std::uint8_t>(k == 0 ? firstbit << 7 | in.get(7) : in.get(8));
    putc_unlocked(block[k], output);
    progress(before, decodername::streamraw);
  }
  ++blocknumber;
  bytesout += 64;
  return status::ok;
}

status dekavrel::getrawrun(std::uint32_t g) {
  std::uint32_t previous = 0;
  for (std::uint32_t blocks = g - 1; blocks > 0; --blocks) {
    for (std::uint32_t k = 0; k < 64; ++k) {
      std::uint32_t value;
      if (previous != 0xFF) {
        value = in.get(8);
      } else {
        switch (in.get(2)) {
          case 0: value = in.get(5); break;
          case 1: value = 32 + in.get(6); break;
          case 2: value = 96 + in.get(6); break;
          default: value = in.getbit() ? 192 + in.get(6) : 160 + in.get(5); break;
        }
      }
      previous = value;
      block[k] = static_cast<std::uint8_t>(value);
      if (haswindow()) window()[windowsize + k] = block[k];
      if (k == 63) {
        startblock();
        finishblock();
        if (haswindow()) windowbuffer.advance();
      }
      putc_unlocked(static_cast<int>(value), output);
      progress(bytesout, decodername::rawrun);
      ++bytesout;
    }
    if (in.ranout()) return status::corrupt;
  }
  return status::ok;
}

void dekavrel::startblock() {
  ++blocknumber;
  if (haswindow() && (blocknumber == 1 || blocknumber % 4 == 0))
    std::copy(std::begin(windowcounts), std::end(windowcounts), huffmancounts);
}

void dekavrel::restorebyte(std::uint32_t k, std::uint8_t value, decodername name) {
  block[k] = value;
  if (haswindow()) window()[windowsize + k] = value;
  putc_unlocked(value, output);
  ++bytesout;
  progress(bytesout, name);
}

void dekavrel::finishblock() {
  if (haswindow()) countwindowblock(windowcounts, window(), windowsize, blocknumber);
}

bool dekavrel::restorecontinuationbyte(std::uint8_t value) {
  if (bytesout >= originalsize) return false;
  putc_unlocked(value, output);
  ++bytesout;
  progress(bytesout, decodername::runsmodel);
  return true;
}

// The hosts show a percentage of done over unpacksize only when it moved, and
// for raw runs only where done is a multiple of 1024: they are called there.
void dekavrel::progress(std::uint32_t done, decodername name) {
  bool due = percentgate.due(done);
  if (!due && !(name == decodername::rawrun && done % rawrunprogressstep == 0 && unpacksize != 0))
    return;
  if (due) percentgate.pass(done);
  host().pausepoint();
  host().showprogress(hostpoint::decodebyte, done, unpacksize, static_cast<std::uint32_t>(name));
}
