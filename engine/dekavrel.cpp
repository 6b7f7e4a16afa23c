// The decompressor's driver: the hand-over to the text decoder, the block
// loop and the dispatch to the method decoders. The framing's bits are read
// in framing.cpp, the window and counts kept by the block restorer.
#include "engine/dekavrel.h"

#include <algorithm>

#include "engine/textcoder.h"

namespace {
// The sub-model bits of `modelled`: "0x" the runs model, "10" matches, "11" the alphabet model.
constexpr std::uint32_t submodelbits = 2;
}  // namespace

// The default driver binds methods_ to its own product set, which is declared before methods_ and
// so is built first.
dekavrel::dekavrel() : methods_(productmethods) {}
dekavrel::dekavrel(dekavrelmethods& methods) : methods_(methods) {}
dekavrel::~dekavrel() = default;

// Every per-entry field is reset here, so one driver can restore several entries in turn.
void dekavrel::init(bytesource& input, bytesink& output, codingflags flags, std::uint32_t windowsize,
                    std::uint32_t originalsize, const unpackvalues& values, codinghost& host) {
  input_.start(input, &host);
  host_ = &host;
  flags_ = flags;
  values_ = values;
  originalsize_ = originalsize;
  bytesout = 0;
  allocationfailed = false;
  methods_.startfile();
  out_.start(output, flags, originalsize, values.unpacksize, host);

  // The zeroed grid and the window are allocated without throwing. A failure is shown at once and
  // only recorded, so decompress returns nomemory before any bit is read.
  grid.reset(new (std::nothrow) std::uint8_t[gridbytes]());
  if (!grid) {
    host.showmessage(codingpoint::decodeallocouter);
    allocationfailed = true;
  }
  // Window size 0 takes defaultwindow, and a larger request is capped at windowlimit.
  if (haswindow() && !out_.allocatewindow(windowsize == 0 ? defaultwindow : std::min(windowsize, windowlimit))) {
    host.showmessage(codingpoint::decodeallocwindow);
    allocationfailed = true;
  }
}

// Buffers are released and the writer finished on every path. corruptdata becomes readfailed when
// the input itself failed, since a failed read also looks like a short stream, and writefailed
// replaces only ok.
status dekavrel::decompress() {
  status result = allocationfailed ? status::nomemory : decodeall();
  out_.release();
  grid.reset();
  bool written = out_.writer().finish();
  if (result == status::corruptdata && input_.failed()) result = status::readfailed;
  if (result == status::ok && !written) result = status::writefailed;
  return result;
}

status dekavrel::decodeall() {
  // Text mode outside stream mode is always text-coded with no flag byte. Without text mode, a
  // window entry reads the flag byte, and input that ends there is ok only for an empty original.
  bool textcoded = flags_.textmode && !flags_.streammode;
  if (!flags_.textmode && haswindow()) {
    int textflag = gettextflag();
    if (textflag == sourcereader::endofinput) return originalsize_ == 0 ? status::ok : status::corruptdata;
    textcoded = textflag != 0;
  }
  if (textcoded) {
    status result = textdecode(input_, out_.writer(), originalsize_, *host_);
    bytesout = originalsize_;
    return result;
  }

  status result = decodeblocks();
  bytesout = out_.bytesout();
  return result;
}

// Full blocks are decoded while a whole block remains, and restoretail then fills up to
// originalsize_. Checking ranout after each step turns a stream that ends early into corruptdata.
status dekavrel::decodeblocks() {
  if (haswindow()) out_.setupwindow();
  in_.start(input_, values_.unpackprotected, values_.unpackkey);
  while (out_.bytesout() < originalsize_) {
    if (out_.remaining() >= blockbytes) {
      status result = decodeblock();
      if (result != status::ok) return result;
    } else {
      restoretail();
    }
    if (in_.ranout()) return status::corruptdata;
  }
  return status::ok;
}

status dekavrel::dispatch(std::uint32_t method) {
  if (in_.ranout()) return status::corruptdata;
  // Method 0 opens the sub-model choice, 1 and 2 are the radix methods, and 3 is the grid probe.
  return method == 0   ? modelled()
         : method == 1 ? methods_.fivebitradix(in_, out_)
         : method == 2 ? methods_.tenbitradix(in_, out_)
                       : methods_.gridprobe(in_, out_);
}

status dekavrel::modelled() {
  const std::uint32_t submodel = in_.get(submodelbits);
  if (submodel < 2) return methods_.runsmodel(submodel, in_, out_);
  if (submodel == 3) return methods_.alphabetmodel(in_, out_);
  // Matches need the window: a file without one never holds them.
  return haswindow() ? methods_.matchesmodel(in_, out_) : status::corruptdata;
}
