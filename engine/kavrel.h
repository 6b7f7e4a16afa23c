// The compressor: turns one file into a packed stream. The driver cuts the
// input into 64-byte blocks, asks every block method what a block costs,
// frames the cheapest coding or defers the block into a raw run, and hands
// text-like files to the text coder. The framing's bits are in framing.cpp;
// what each method writes, and the state it keeps, belong to the method's
// own files. One compressor may code many files, one after another, each
// from the same starting state; compressors share nothing, so each thread
// may have its own.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/alphabetmodel.h"
#include "engine/bitcost.h"
#include "engine/bitstream.h"
#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/decimalnumber.h"
#include "engine/gridprobe.h"
#include "engine/huffman.h"
#include "engine/matchesmodel.h"
#include "engine/packedstream.h"
#include "engine/progressgate.h"
#include "engine/runsliterals.h"
#include "engine/runsmodel.h"
#include "engine/slidingwindow.h"
#include "engine/status.h"

class kavrel;

// The block methods and the sub-models of `modelled`, as the driver calls
// them. A test may point `kavrel::methods` at a table of its own.
struct kavrelmethods {
  std::uint32_t (*runsmodel)(kavrel&, methodmode mode);
  std::uint32_t (*matchesmodel)(kavrel&, methodmode mode);
  std::uint32_t (*alphabetmodel)(kavrel&, methodmode mode);
  std::uint32_t (*fivebitradix)(kavrel&, methodmode mode);
  std::uint32_t (*tenbitradix)(kavrel&, methodmode mode);
  std::uint32_t (*gridprobe)(kavrel&, methodmode mode);
  // Stream framing costs `fivebitradix` from a test on the block's bits
  // without calling it; that test may pass only once the method can code.
  bool fivebitradixcodes;
};
extern const kavrelmethods kavrelproductmethods;

// Sub-models of `modelled`, the value of `submodel`.
enum class submodelkind : std::uint32_t { runsmodel, matchesmodel, alphabetmodel };

class kavrel {
 public:
  virtual ~kavrel() = default;

  // Prepares one file: keeps the source, sink, flags, values and host, and
  // allocates the buffers. Returns ok; nomemory when a buffer cannot be
  // allocated; smallwindow when packwindow is below 64 and no flag is set
  // (the only files block-coded with a window). On either failure nothing is
  // written and compress must not be called.
  status init(bytesource& input, bytesink& output, codingflags flags, const packvalues& values,
              codinghost& host);
  // Compresses the input from where it stands to its end (or packsize bytes)
  // into the output, then releases the buffers. The input must be able to
  // seek back. bytesout then holds the compressed size. Returns ok,
  // readfailed or writefailed.
  status compress();

  std::uint32_t bytesout = 0;

  // ---- State shared with the block methods ----
  const kavrelmethods* methods = &kavrelproductmethods;

  sourcereader input;
  bool textmode = false, streammode = false, noprobability = false;
  packvalues values;
  std::uint32_t windowsize = 0;  // W, in bytes

  std::uint8_t block[blockbytes] = {};
  std::uint8_t present[32] = {};  // byte value v: bit 7 - v % 8 of present[v / 8]
  codebits blockbits;             // code of the current block, without its header
  codebits scratchbits;           // code that a sub-model of `modelled` builds
  std::uint32_t codelength = 0;

  std::uint32_t blocknumber = 0;  // blocks read so far; the first block is 1
  std::uint32_t lastcoded = 0;    // number of the last coded block, 0 before the first
  std::uint32_t bytesin = 0;
  // A run continuation: the runs model reads on from `input`, which stands
  // just after the block, and leaves it just after the bytes it continued,
  // their count in readahead (inputended when it met the end of the input);
  // the driver adds them to bytesin when the block is coded with them, or
  // seeks back when another sub-model wins.
  std::uint32_t readahead = 0;
  bool inputended = false;  // a read failed, or a run continuation reached the end
  submodelkind submodel = submodelkind::runsmodel;
  bool textlike = false;

  std::uint32_t windowcounts[256] = {};
  std::unique_ptr<pairentry[]> pairs;   // per byte pair, first byte x 256 + second
  std::unique_ptr<std::uint8_t[]> grid;  // gridbytes

  // The methods' own state, each described in its header.
  decimalnumber number;
  runsmodelstate runs;
  literalstate literals;
  matchesmodelstate matches;
  alphabetmodelstate alphabets;
  gridprobestate probe;
  huffmanencoderstate huffman;

  // window()[0 .. W - 1] is the history, window()[W .. W + 63] the current
  // block; links()[p] is the distance back from the pair at p to the previous
  // start of the same pair, W + 128 when there is none.
  std::uint8_t* window() { return windowbuffer.at(); }
  std::uint32_t* links() { return linkbuffer.at(); }

  // True when the file keeps a window, pair tables and match finding.
  bool haswindow() const { return !noprobability && !streammode; }
  std::uint32_t cellbit(std::uint32_t index) const {
    return (block[index >> 3] >> (7 - (index & 7))) & 1;
  }
  codinghost& host() { return *host_; }

  // ---- The driver's steps ----
  void codeblock();
  std::uint32_t modelled(methodmode mode);
  // The framing (framing.cpp).
  std::uint32_t putheader(std::uint32_t method);
  void putbits(std::uint32_t n);
  void putrawrun();
  std::uint32_t rawblock();

  // ---- Block methods and sub-models (one file each) ----
  std::uint32_t runsmodel(methodmode mode);
  std::uint32_t matchesmodel(methodmode mode);
  std::uint32_t alphabetmodel(methodmode mode);
  std::uint32_t fivebitradix(methodmode mode);
  std::uint32_t tenbitradix(methodmode mode);
  std::uint32_t gridprobe(methodmode mode);
  void findmatches();
  void buildhuffman();
  // The bits of byte that the alphabet in alphabets.alphabet leaves open go
  // to alphabets.prunedbits; returns their number (0..8).
  std::uint32_t prunedbyte(std::uint8_t byte);
  // The distance code of the current block's number and the window size.
  std::uint32_t distancecost(std::uint32_t distance);
  std::uint32_t putdistance(std::uint32_t distance);  // appends it to scratchbits
  // The Stream framing's test: no 5-bit group of the block's bits is a value
  // that `fivebitradix` cannot carry.
  bool fivebitradixfits() const;

 private:
  bool prescan();
  void setupwindow();
  std::uint32_t readblock();
  void countbyte();
  void keepwindow();
  void checkconsistency(std::uint32_t method, std::uint32_t costed);
  void puttextflag(bool text);
  void putrunheader(std::uint32_t g);
  void putrawbyte(std::uint32_t value, std::uint32_t previous);
  void releasebuffers();
  // Where the input stands between blocks: every byte consumed is in bytesin.
  std::uint64_t inputposition() const { return inputstart + bytesin; }
  // Bytes of the packed stream so far, the textflag byte included.
  std::uint32_t streambytes() const { return textflagbytes + out.bytes(); }

  codinghost* host_ = nullptr;
  bytesink* output_ = nullptr;
  bitoutput out;
  std::uint32_t headerbits = 0, headerlength = 0;
  std::uint64_t rawrunstart = 0;
  std::uint64_t inputstart = 0;
  std::uint32_t textflagbytes = 0;
  bool textflagfailed = false;
  progressgate percentgate;
  slidingbuffer<std::uint8_t> windowbuffer;
  slidingbuffer<std::uint32_t> linkbuffer;
};
