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
}  // namespace

// ---- textflag: 1 when the text coder follows, XORed with the key ----

void kavrel::puttextflag(bool text) {
  std::uint8_t flag = text ? 1 : 0;
  if (values.packprotected) flag ^= values.packkey;
  if (!output_->write(&flag, 1)) textflagfailed = true;
}

int dekavrel::gettextflag() {
  int flag = input_.get();
  if (flag != sourcereader::endofinput && values.unpackprotected) flag ^= values.unpackkey;
  return flag;
}

// ---- Block headers ----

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

status dekavrel::decodeblock() { return streammode ? decodestream() : decodenormal(); }

// Normal framing: a coded block ("01" and its method bits), or a run header
// whose run is followed by the method bits of a coded block unless only the
// tail remains.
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
      return status::corruptdata;  // 29..31 are never written
    }
  }
  if (in.ranout() || g < 2 || std::uint64_t{g - 1} * blockbytes > remaining()) return status::corruptdata;
  status result = getrawrun(g);
  if (result != status::ok || remaining() < blockbytes) return result;
  return dispatch(in.get(2));
}

// Stream framing: a raw block with or without its leading "0", or a coded
// block behind "01000", "0101", "0110" or "0111".
status dekavrel::decodestream() {
  if (in.getbit()) return rawblock(1);
  if (!in.getbit()) return rawblock(0);
  std::uint32_t method = in.get(2);
  if (method == 0 && in.getbit() != 0) return status::corruptdata;  // "01001" is never written
  return dispatch(method);
}

// ---- Run headers: g - 1 blocks in the run ----

// "11" for g = 2, then classes of growing width. g = 4737 has no place in the
// 12-bit class; the 32-bit class carries it as 0xFFFFFFFF, which the
// reader's 32-bit sum 4738 + value turns back into 4737.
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

// ---- Raw runs: 8 bits a byte, afterffcode for a byte after 0xFF ----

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
  std::uint64_t resume = inputposition();
  input.seek(rawrunstart);
  std::uint32_t previous = 0;
  for (std::uint64_t left = std::uint64_t{g - 1} * blockbytes; left > 0; --left) {
    int byte = input.get();
    // A file that shrank while it was read: its missing bytes go as zeros.
    std::uint32_t value = byte == sourcereader::endofinput ? 0 : static_cast<std::uint32_t>(byte);
    putrawbyte(value, previous);
    previous = value;
    if (streambytes() % compressorrawrunstep == 0)
      host().showprogress(codingpoint::rawrunbyte, streambytes(), values.packsize);
  }
  input.seek(resume);
}

status dekavrel::getrawrun(std::uint32_t g) {
  std::uint32_t previous = 0;
  for (std::uint32_t blocks = g - 1; blocks > 0; --blocks) {
    for (std::uint32_t k = 0; k < blockbytes; ++k) {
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
      if (k == blockbytes - 1) {
        startblock();
        finishblock();
        if (haswindow()) windowbuffer.advance();
      }
      out_.put(block[k]);
      progress(bytesout, decodername::rawrun);
      ++bytesout;
    }
    if (in.ranout()) return status::corruptdata;
  }
  return status::ok;
}

// ---- Stream raw blocks: "0" and the 512 bits when the first is 0 ----

std::uint32_t kavrel::rawblock() {
  headerlength = 0;
  blockbits.clear();
  if (block[0] < 128) blockbits.putbit(0);
  for (std::uint32_t i = 0; i < blockbytes; i += 4)
    blockbits.put(std::uint32_t{block[i]} << 24 | std::uint32_t{block[i + 1]} << 16 |
                      std::uint32_t{block[i + 2]} << 8 | block[i + 3],
                  32);
  return blockbits.length();
}

status dekavrel::rawblock(std::uint32_t firstbit) {
  std::uint32_t before = bytesout;
  for (std::uint32_t k = 0; k < blockbytes; ++k) {
    block[k] = static_cast<std::uint8_t>(k == 0 ? firstbit << 7 | in.get(7) : in.get(8));
    out_.put(block[k]);
    progress(before, decodername::streamraw);
  }
  ++blocknumber;
  bytesout += blockbytes;
  return status::ok;
}

// ---- The tail: the bytes after the last full block, 8 bits each ----
// (the compressor's driver writes them with out.put at the end of the file)

void dekavrel::restoretail() {
  bool showprogress = originalsize > blockbytes;
  while (bytesout < originalsize) {
    out_.put(static_cast<std::uint8_t>(in.get(8)));
    ++bytesout;
    if (showprogress) progress(bytesout, decodername::tail);
  }
}
