// The packed stream's framing, written and read side by side: the textflag
// byte, block headers, run headers, the bytes of raw runs with afterffcode,
// Stream raw blocks and the tail. The drivers (kavrel.cpp, dekavrel.cpp)
// decide when each is written; the methods' codes are the methods' own.
#include <algorithm>
#include <cassert>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {
constexpr std::uint32_t compressorrawrunstep = 8192;  // rawrunbyte progress
// A coded block's method bits, in both framings.
constexpr std::uint32_t methodbitcount = 2;
// Run headers other than "11" and "10 xx": "00", a 5-bit selector, then the
// class's field.
constexpr std::uint32_t runselectorbits = 5;
}  // namespace

// ---- textflag: 1 when the text coder follows, XORed with the key ----

void kavrel::puttextflag(bool text) {
  std::uint8_t flag = text ? 1 : 0;
  if (values_.packprotected) flag ^= values_.packkey;
  if (!output_->write(&flag, 1)) textflagfailed = true;
}

int dekavrel::gettextflag() {
  int flag = input_.get();
  if (flag != sourcereader::endofinput && values_.unpackprotected) flag ^= values_.unpackkey;
  return flag;
}

// ---- Block headers ----

// The block header goes in front of the code: "01" and 2 method bits in
// Normal framing, only the method bits right after a raw run; Stream framing
// has its own headers. Returns the code length with the header.
std::uint32_t kavrel::putheader(std::uint32_t method) {
  static constexpr std::uint32_t methodbits[5] = {0, 0, 1, 2, 3};
  if (current.streammode) {
    headerbits = method == 0 ? 0b01000 : 0b01u << methodbitcount | methodbits[method];
    headerlength = method == 0 ? 5 : 2 + methodbitcount;
  } else if (current.blocknumber - lastcoded < 2) {
    headerbits = 0b01u << methodbitcount | methodbits[method];
    headerlength = 2 + methodbitcount;
  } else {
    headerbits = methodbits[method];
    headerlength = methodbitcount;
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

status dekavrel::decodeblock() { return flags_.streammode ? decodestream() : decodenormal(); }

// Normal framing: a coded block ("01" and its method bits), or a run header
// whose run is followed by the method bits of a coded block unless only the
// tail remains.
status dekavrel::decodenormal() {
  std::uint32_t g;
  if (in_.getbit()) {
    g = in_.getbit() ? 2 : 3 + in_.get(2);
  } else if (in_.getbit()) {
    return dispatch(in_.get(methodbitcount));
  } else {
    std::uint32_t v = in_.get(runselectorbits);
    if (v < 24) {
      g = v + 7;
    } else if (v == 24) {
      g = in_.getbit() ? 31 : in_.getbit() ? 33 + in_.get(5) : 32;
    } else if (v == 25) {
      g = 65 + in_.get(6);
    } else if (v == 26) {
      g = 129 + in_.get(9);
    } else if (v == 27) {
      g = 641 + in_.get(12);
    } else if (v == 28) {
      g = 4738 + in_.get(32);  // 32-bit sum: 0xFFFFFFFF gives 4737
    } else {
      return status::corruptdata;  // 29..31 are never written
    }
  }
  if (in_.ranout() || g < 2 || std::uint64_t{g - 1} * blockbytes > out_.remaining()) return status::corruptdata;
  status result = getrawrun(g);
  if (result != status::ok || out_.remaining() < blockbytes) return result;
  return dispatch(in_.get(methodbitcount));
}

// Stream framing: a raw block with or without its leading "0", or a coded
// block behind "01000", "0101", "0110" or "0111".
status dekavrel::decodestream() {
  if (in_.getbit()) return rawblock(1);
  if (!in_.getbit()) return rawblock(0);
  std::uint32_t method = in_.get(methodbitcount);
  if (method == 0 && in_.getbit() != 0) return status::corruptdata;  // "01001" is never written
  return dispatch(method);
}

// ---- Run headers: g - 1 blocks in the run ----

// "11" for g = 2, then classes of growing width. g = 4737 has no place in the
// 12-bit class; the 32-bit class carries it as 0xFFFFFFFF, which the
// reader's 32-bit sum 4738 + value turns back into 4737.
void kavrel::putrunheader(std::uint32_t g) {
  constexpr std::uint32_t selected = 2 + runselectorbits;  // "00" and the 5-bit selector
  if (g == 2) {
    out.put(0b11, 2);
  } else if (g <= 6) {
    out.put(0b10'00 | (g - 3), 4);
  } else if (g <= 30) {
    out.put(g - 7, selected);
  } else if (g == 31) {
    out.put(0b0011000'1, selected + 1);
  } else if (g == 32) {
    out.put(0b0011000'00, selected + 2);
  } else if (g <= 64) {
    out.put(0b0011000'01u << 5 | (g - 33), selected + 2 + 5);
  } else if (g <= 128) {
    out.put(0b0011001u << 6 | (g - 65), selected + 6);
  } else if (g <= 640) {
    out.put(0b0011010u << 9 | (g - 129), selected + 9);
  } else if (g <= 4736) {
    out.put(0b0011011u << 12 | (g - 641), selected + 12);
  } else {
    out.put(0b0011100, selected);
    out.put(g - 4738, 32);  // 4737 wraps to 0xFFFFFFFF
  }
}

// ---- Raw runs: 8 bits a byte, afterffcode for a byte after 0xFF ----

// A byte after 0xFF in the same run takes 7, 8 or 9 bits.
void kavrel::putrawbyte(std::uint32_t value, std::uint32_t previous) {
  if (previous != 0xFF)
    out.put(value, 8);
  else if (value < 32)
    out.put(value, 7);  // "00" + 5 bits
  else if (value < 192)
    out.put(value + 32, 8);  // 64..223
  else
    out.put(value + 256, 9);  // "111" + 6 bits
}

// Writes the pending raw run: its header, then its blocks read again from
// the input, which the run left behind without buffering them.
void kavrel::putrawrun() {
  std::uint32_t g = current.blocknumber - lastcoded;
  putrunheader(g);
  std::uint64_t resume = inputposition();
  input_.seek(rawrunstart);
  std::uint32_t previous = 0;
  for (std::uint64_t left = std::uint64_t{g - 1} * blockbytes; left > 0; --left) {
    int byte = input_.get();
    // A file that shrank while it was read: its missing bytes go as zeros.
    std::uint32_t value = byte == sourcereader::endofinput ? 0 : static_cast<std::uint32_t>(byte);
    putrawbyte(value, previous);
    previous = value;
    if (streambytes() % compressorrawrunstep == 0)
      host_->showprogress(codingpoint::rawrunbyte, streambytes(), values_.packsize);
  }
  input_.seek(resume);
}

status dekavrel::getrawrun(std::uint32_t g) {
  std::uint32_t previous = 0;
  for (std::uint32_t blocks = g - 1; blocks > 0; --blocks) {
    for (std::uint32_t k = 0; k < blockbytes; ++k) {
      std::uint32_t value;
      if (previous != 0xFF) {
        value = in_.get(8);
      } else {
        switch (in_.get(2)) {
          case 0: value = in_.get(5); break;
          case 1: value = 32 + in_.get(6); break;
          case 2: value = 96 + in_.get(6); break;
          default: value = in_.getbit() ? 192 + in_.get(6) : 160 + in_.get(5); break;
        }
      }
      previous = value;
      out_.restorerunbyte(k, static_cast<std::uint8_t>(value));
    }
    out_.startblock();
    out_.finishblock();
    if (in_.ranout()) return status::corruptdata;
  }
  return status::ok;
}

// ---- Stream raw blocks: "0" and the 512 bits when the first is 0 ----

std::uint32_t kavrel::rawblock() {
  headerlength = 0;
  blockbits.clear();
  const std::uint8_t* block = current.block;
  if (block[0] < 128) blockbits.putbit(0);
  for (std::uint32_t i = 0; i < blockbytes; i += 4)
    blockbits.put(std::uint32_t{block[i]} << 24 | std::uint32_t{block[i + 1]} << 16 |
                      std::uint32_t{block[i + 2]} << 8 | block[i + 3],
                  32);
  return blockbits.length();
}

status dekavrel::rawblock(std::uint32_t firstbit) {
  std::uint8_t block[blockbytes];
  block[0] = static_cast<std::uint8_t>(firstbit << 7 | in_.get(7));
  for (std::uint32_t k = 1; k < blockbytes; ++k) block[k] = static_cast<std::uint8_t>(in_.get(8));
  out_.restorerawblock(block);
  return status::ok;
}

// ---- The tail: the bytes after the last full block, 8 bits each ----
// (the compressor's driver writes them with out.put at the end of the file)

void dekavrel::restoretail() {
  while (out_.bytesout() < originalsize_) out_.restoretailbyte(static_cast<std::uint8_t>(in_.get(8)));
}
