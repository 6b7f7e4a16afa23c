// The compressor: turns one file into a packed stream. The driver cuts the
// input into 64-byte blocks, asks every block method what a block costs,
// frames the cheapest coding or defers the block into a raw run, and hands
// text-like files to the text coder. What each method writes belongs to the
// method's own file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/bitcost.h"
#include "engine/bitstream.h"
#include "engine/huffman.h"
#include "engine/progressgate.h"
#include "engine/processvalues.h"
#include "engine/quadindex.h"
#include "engine/slidingwindow.h"

class kavrel;

// A method's cost when it cannot code the block; a method is taken only at
// `takenlimit` bits or less, 5 bits below the 512 of the block itself.
inline constexpr std::uint32_t notapplicable = 513;
inline constexpr std::uint32_t takenlimit = 507;
inline constexpr std::uint32_t smallestwindow = 64;

// The block methods and the sub-models of `modelled`, as the driver calls
// them: mode 0 returns the exact bit count of mode 1 (or 513), mode 1 writes
// the code. A test may point `kavrel::methods` at a table of its own.
struct kavrelmethods {
  std::uint32_t (*runsmodel)(kavrel&, std::uint32_t mode);
  std::uint32_t (*matchesmodel)(kavrel&, std::uint32_t mode);
  std::uint32_t (*alphabetmodel)(kavrel&, std::uint32_t mode);
  std::uint32_t (*fivebitradix)(kavrel&, std::uint32_t mode);
  std::uint32_t (*tenbitradix)(kavrel&, std::uint32_t mode);
  std::uint32_t (*gridprobe)(kavrel&, std::uint32_t mode);
  // Stream framing costs `fivebitradix` from a test on the block's bits
  // without calling it; that test may pass only once the method can code.
  bool fivebitradixcodes;
};
extern const kavrelmethods kavrelproductmethods;

class kavrel {
 public:
  virtual ~kavrel() = default;

  // Prepares one file: stores the streams and flags, reads packwindow,
  // packsize, packprotected and packkey, allocates the buffers. Returns 0;
  // 1 when a buffer cannot be allocated; 2 when packwindow is below 64 and
  // no flag is set (the only files that may be block-coded with a window).
  // On 1 or 2 nothing is written and compress must not be called.
  int init(std::FILE* input, std::FILE* output, bool textmode, bool streammode,
           bool noprobability);
  // Compresses input from its current position to its end (or packsize
  // bytes) into output, then releases the buffers. The input must be
  // seekable. bytesout then holds the compressed size.
  void compress();

  std::uint32_t bytesout = 0;

  // ---- State shared with the block methods ----
  const kavrelmethods* methods = &kavrelproductmethods;

  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
  bool textmode = false, streammode = false, noprobability = false;
  std::uint32_t windowsize = 0;  // W, in bytes

  std::uint8_t block[64] = {};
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
  std::uint32_t submodel = 0;     // 0 runsmodel, 1 matchesmodel, 2 alphabetmodel
  std::uint32_t literalvariant = 0;
  std::uint32_t variant2blocks = 0;
  bool textlike = false;

  // ---- runs model ----
  // What covers each block position (a run, the frequent-byte set, the
  // small-value set, or 0 for a literal), as the cost left it for the code.
  std::uint8_t runmarks[64] = {};
  std::uint32_t runcount = 0;
  std::uint32_t frequentset = 0;  // 1 when used
  std::uint32_t smallset = 0;     // 1 when used
  // The grouped literals' map of used groups: 64 flags (groupmapform 1) or
  // groupmapcodelength (< 64) bits of groupmapcode, right-aligned.
  std::uint32_t groupmapform = 0;
  std::uint32_t groupmapcodelength = 0;
  std::uint64_t groupmapcode = 0;

  std::uint32_t windowcounts[256] = {};
  std::unique_ptr<pairentry[]> pairs;       // per byte pair, first byte x 256 + second
  std::unique_ptr<std::uint8_t[]> treebits;  // codertreebytes
  std::unique_ptr<std::uint8_t[]> grid;      // 16384 bytes

  // ---- alphabet model, Huffman code, grid probe ----
  huffmanentry huffmantable[256] = {};  // the code of windowcounts at the last rebuild
  std::uint8_t pyramid[510] = {};       // alphabet flags by level, see alphabetmodel.cpp
  std::uint32_t alphabet = 0;
  std::uint32_t prunedbits = 0;  // unforced bits of the last prunedbyte, right-aligned
  std::uint32_t rowradix[64] = {};
  std::uint32_t rowrank[64] = {};
  std::uint32_t probesequence = 5;
  // The bits of byte that the alphabet in pyramid leaves open go to
  // prunedbits; returns their number (0..8).
  std::uint32_t prunedbyte(std::uint8_t byte);

  // ---- matches model ----
  // The match finder's results for the current block, by block position:
  // a match of matchlength bytes starts there, its source matchdistance
  // bytes back. Set by modelled before every block (all clear without a window).
  std::uint32_t matchflag[64] = {};
  std::uint32_t matchdistance[64] = {};
  std::uint32_t matchlength[64] = {};
  std::uint32_t usehuffman = 0;          // literal form: 0 Huffman, 1 Huffman over 513, 3 8-bit
  std::uint32_t distancecodelength = 0;  // length of the distance code last costed or written
  void clearmatches();
  // The distance code of the current block's number and the window size.
  std::uint32_t distancecost(std::uint32_t distance);
  std::uint32_t putdistance(std::uint32_t distance);  // appends it to scratchbits
  // The finder's own index of the history by each position's first 4 bytes,
  // kept up by findmatches from block 1 of every file (matchesmodel.cpp).
  quadindex quads;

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

  // ---- The driver's steps ----
  void codeblock();
  std::uint32_t putheader(std::uint32_t method);
  void putbits(std::uint32_t n);
  void putrawrun();
  std::uint32_t modelled(std::uint32_t mode);
  std::uint32_t rawblock();

  // ---- Block methods and sub-models (one file each) ----
  std::uint32_t runsmodel(std::uint32_t mode);
  std::uint32_t matchesmodel(std::uint32_t mode);
  std::uint32_t alphabetmodel(std::uint32_t mode);
  std::uint32_t fivebitradix(std::uint32_t mode);
  std::uint32_t tenbitradix(std::uint32_t mode);
  std::uint32_t gridprobe(std::uint32_t mode);
  void findmatches();
  void buildhuffman();
  // The Stream framing's test: no 5-bit group of the block's bits is a value
  // that `fivebitradix` cannot carry.
  bool fivebitradixfits() const;

 private:
  bool prescan();
  void setupwindow();
  void runtextcoder(bool wroteflag);
  std::uint32_t readblock();
  void countbyte();
  void keepwindow();
  void checkconsistency(std::uint32_t method, std::uint32_t costed);
  void putrunheader(std::uint32_t g);
  void putrawbyte(std::uint32_t value, std::uint32_t previous);
  void releasebuffers();
  // Where the input stands between blocks: every byte consumed is in bytesin.
  std::int64_t inputposition() const { return inputstart + bytesin; }
  // Bytes of the packed stream so far, the textflag byte included.
  std::uint32_t streambytes() const { return textflagbytes + out.bytes(); }

  bitoutput out;
  std::uint32_t headerbits = 0, headerlength = 0;
  std::int64_t rawrunstart = 0;
  std::int64_t inputstart = 0;
  std::uint32_t textflagbytes = 0;
  progressgate percentgate;
  slidingbuffer<std::uint8_t> windowbuffer;
  slidingbuffer<std::uint32_t> linkbuffer;
};
