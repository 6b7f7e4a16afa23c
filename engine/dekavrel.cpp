// The decompressor's driver: the hand-over to the text decoder, the block
// loop, and the window and counts of the method decoder protocol. The
// framing's bits are read in framing.cpp.
#include "engine/dekavrel.h"

#include <algorithm>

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
constexpr std::uint32_t rawrunprogressstep = 1024;
}  // namespace

void dekavrel::init(bytesource& input, bytesink& output, codingflags flags, std::uint32_t window,
                    std::uint32_t size, const unpackvalues& settings, codinghost& progress) {
  input_.start(input);
  out_.start(output);
  host_ = &progress;
  streammode = flags.streammode;
  noprobability = flags.noprobability;
  textmode = flags.textmode;
  values = settings;
  originalsize = size;
  bytesout = blocknumber = variant2blocks = submodel = 0;
  allocationfailed = false;
  releasebuffers();
  windowsize = window;

  grid.reset(new (std::nothrow) std::uint8_t[gridbytes]());
  if (!grid) {
    host_->showmessage(codingpoint::decodeallocouter);
    allocationfailed = true;
  }
  if (haswindow()) {
    windowsize = window == 0 ? defaultwindow : std::min(window, windowlimit);
    if (!windowbuffer.allocate(windowsize)) {
      host_->showmessage(codingpoint::decodeallocwindow);
      allocationfailed = true;
    }
  }
  percentgate.start(values.unpacksize);
}

void dekavrel::releasebuffers() {
  windowbuffer.release();
  grid.reset();
}

status dekavrel::decompress() {
  status result = allocationfailed ? status::nomemory : decodeall();
  releasebuffers();
  bool written = out_.finish();
  if (result == status::corruptdata && input_.failed()) result = status::readfailed;
  if (result == status::ok && !written) result = status::writefailed;
  return result;
}

status dekavrel::decodeall() {
  if (haswindow()) std::fill(window(), window() + windowsize + blockbytes, std::uint8_t{0});
  bool textcoded = textmode && !streammode;
  if (!textmode && !streammode && !noprobability) {
    int textflag = gettextflag();
    if (textflag == sourcereader::endofinput) return originalsize == 0 ? status::ok : status::corruptdata;
    textcoded = textflag != 0;
    if (!textcoded) std::fill(std::begin(windowcounts), std::end(windowcounts), 1u);
  }
  if (textcoded) {
    status result = textdecode(input_, out_, originalsize, *host_);
    bytesout = originalsize;
    return result;
  }

  in.start(input_, values.unpackprotected, values.unpackkey);
  while (bytesout < originalsize) {
    if (remaining() >= blockbytes) {
      status result = decodeblock();
      if (result != status::ok) return result;
    } else {
      restoretail();
    }
    if (in.ranout()) return status::corruptdata;
  }
  return status::ok;
}

status dekavrel::dispatch(std::uint32_t method) {
  if (in.ranout()) return status::corruptdata;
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
  return haswindow() ? methods->matchesmodel(*this) : status::corruptdata;
}

void dekavrel::startblock() {
  ++blocknumber;
  if (haswindow() && (blocknumber == 1 || blocknumber % 4 == 0))
    std::copy(std::begin(windowcounts), std::end(windowcounts), huffmancounts);
}

void dekavrel::finishblock() {
  if (haswindow()) countwindowblock(windowcounts, window(), windowsize, blocknumber);
}

bool dekavrel::restorecontinuationbyte(std::uint8_t value) {
  if (bytesout >= originalsize || out_.failed()) return false;
  out_.put(value);
  ++bytesout;
  progress(bytesout, decodername::runsmodel);
  return true;
}

// The hosts show a percentage of done over unpacksize only when it moved, and
// for raw runs only where done is a multiple of 1024: they are called there.
void dekavrel::progress(std::uint32_t done, decodername name) {
  bool due = percentgate.due(done);
  if (!due && !(name == decodername::rawrun && done % rawrunprogressstep == 0 && values.unpacksize != 0))
    return;
  if (due) percentgate.pass(done);
  host_->pausepoint();
  host_->showprogress(codingpoint::decodebyte, done, values.unpacksize, static_cast<std::uint32_t>(name));
}
