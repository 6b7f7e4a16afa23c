// The decompressor: restores one file from its packed stream by count. The
// driver keeps the window and counts that every method decoder shares and
// hands text-coded entries to the text decoder; the framing's bits (textflag,
// block and run headers, raw runs, Stream raw blocks, the tail) are read in
// framing.cpp, and each method's decoder stands in the method's own file.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bitstream.h"
#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/decimalnumber.h"
#include "engine/huffman.h"
#include "engine/packedstream.h"
#include "engine/progressgate.h"
#include "engine/pyramid.h"
#include "engine/slidingwindow.h"
#include "engine/status.h"

class dekavrel;

// The method decoders as the driver calls them; each restores one block
// (runsmodel also its run continuation). A test may point
// `dekavrel::methods` at a table of its own.
struct dekavrelmethods {
  status (*runsmodel)(dekavrel&);
  status (*matchesmodel)(dekavrel&);
  status (*alphabetmodel)(dekavrel&);
  status (*fivebitradix)(dekavrel&);
  status (*tenbitradix)(dekavrel&);
  status (*gridprobe)(dekavrel&);
};
extern const dekavrelmethods dekavrelproductmethods;

class dekavrel {
 public:
  virtual ~dekavrel() = default;

  // Prepares one entry from where `input` stands. windowsize 0 means 16384;
  // a larger window than the compressor can use is taken as the compressor
  // took it (65536). An allocation failure is shown here (decodeallocouter,
  // decodeallocwindow) and decompress then returns nomemory without reading
  // anything.
  void init(bytesource& input, bytesink& output, codingflags flags, std::uint32_t windowsize,
            std::uint32_t originalsize, const unpackvalues& values, codinghost& host);
  // Restores the entry, never writing more than originalsize bytes whatever
  // the stream holds, then releases the buffers. Returns ok; corruptdata (a
  // code the compressor never writes, a run past the original size, a stream
  // that ends early); nomemory (already shown by init); readfailed or
  // writefailed when the input or the output failed. Only nomemory is shown:
  // the caller names the entry.
  status decompress();

  // ---- State shared with the method decoders ----
  const dekavrelmethods* methods = &dekavrelproductmethods;

  bool textmode = false, streammode = false, noprobability = false;
  unpackvalues values;
  std::uint32_t windowsize = 0;
  std::uint32_t originalsize = 0;
  std::uint32_t bytesout = 0;
  std::uint32_t blocknumber = 0;  // blocks restored, raw ones included
  std::uint32_t submodel = 0;     // the 2 bits read by modelled
  std::uint32_t variant2blocks = 0;
  std::uint8_t block[blockbytes] = {};
  std::uint32_t windowcounts[256] = {};
  std::uint32_t huffmancounts[256] = {};
  std::unique_ptr<std::uint8_t[]> grid;  // gridbytes

  // The methods' own state.
  decimalnumber number;
  huffmandecoderstate huffman;
  // Rebuilds the code of huffmancounts into huffman (skipped when the counts
  // are those of the tree in hand).
  void rebuildhuffman();
  // One literal: getbits(1) per edge from the root to a leaf.
  std::uint8_t huffmansymbol();
  // One byte of alphabet 0, 1 or 2, with the bits it leaves open.
  std::uint8_t prunedbyte(std::uint32_t alphabet);
  // One match distance, read with getbits; the code depends on windowsize
  // and blocknumber as they stand for the block being decoded.
  std::uint32_t getdistance();

  bool haswindow() const { return !noprobability && !streammode; }
  std::uint8_t* window() { return windowbuffer.at(); }

  // The next n bits (n <= 32), most significant first, XORed with the key.
  std::uint32_t getbits(std::uint32_t n) { return in.get(n); }
  // The next n bits without taking them; past the end they read as 0.
  std::uint32_t peekbits(std::uint32_t n) { return in.peek(n); }

  // The method decoder protocol. startblock before reading a block's code:
  // counts the block and takes the Huffman snapshot. restorebyte for each of
  // its 64 bytes in order (k = 0..63). finishblock after the 64th: window
  // counts. The driver moves the window afterwards.
  void startblock();
  void restorebyte(std::uint32_t k, std::uint8_t value, decodername name) {
    block[k] = value;
    if (haswindow()) window()[windowsize + k] = value;
    out_.put(value);
    ++bytesout;
    if (percentgate.due(bytesout) || name == decodername::rawrun) progress(bytesout, name);
  }
  void finishblock();
  // A byte of a run continuation: output only. Returns false (and writes
  // nothing) when it would pass the original size or the output failed.
  bool restorecontinuationbyte(std::uint8_t value);
  std::uint32_t remaining() const { return originalsize - bytesout; }

  // ---- The driver's steps ----
  // One unit of block coding: in Normal framing a coded block, or a raw run
  // and the coded block after it unless only the tail remains; in Stream
  // framing one block. Needs at least 64 bytes left to restore. (framing.cpp)
  status decodeblock();
  status getrawrun(std::uint32_t g);
  status modelled();

  // ---- Method decoders (one file each) ----
  status runsmodel();
  status matchesmodel();
  status alphabetmodel();
  status fivebitradix();
  status tenbitradix();
  status gridprobe();

 private:
  status decodeall();
  status decodenormal();
  status decodestream();
  status dispatch(std::uint32_t method);
  status rawblock(std::uint32_t firstbit);
  int gettextflag();
  void restoretail();
  void progress(std::uint32_t done, decodername name);
  void releasebuffers();

  codinghost* host_ = nullptr;
  sourcereader input_;
  sinkwriter out_;
  bitinput in;
  progressgate percentgate;
  slidingbuffer<std::uint8_t> windowbuffer;
  bool allocationfailed = false;
};
