// The compressor: turns one file into a packed stream. The driver cuts the
// input into 64-byte blocks, asks every block method what a block costs,
// frames the cheapest coding or defers the block into a raw run, and hands
// text-like files to the text coder. The framing's bits are in framing.cpp;
// each block method keeps its own state in its own type (kavrelmethods.h).
// One compressor may code many files, one after another, each from the
// same starting state; compressors share nothing, so each thread may have
// its own.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bitstream.h"
#include "engine/blockview.h"
#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/compressorwindow.h"
#include "engine/kavrelmethods.h"
#include "engine/packedstream.h"
#include "engine/progressgate.h"
#include "engine/status.h"

// Sub-models of `modelled`, the value of `submodel`.
enum class submodelkind : std::uint32_t { runsmodel, matchesmodel, alphabetmodel };

class kavrel {
 public:
  // With the product block methods, or with `methods`, which must outlive it.
  kavrel();
  explicit kavrel(kavrelmethods& methods);
  kavrel(const kavrel&) = delete;
  kavrel& operator=(const kavrel&) = delete;
  virtual ~kavrel();

  // Prepares one file: keeps the source, sink, flags, values and host, and
  // allocates the buffers. Returns ok; nomemory when a buffer cannot be
  // allocated; smallwindow when packwindow is below 64 and no flag is set
  // (the only files block-coded with a window). On either failure nothing is
  // written and compress must not be called.
  status init(bytesource& input, bytesink& output, codingflags flags, const packvalues& values, codinghost& host);
  // Compresses the input from where it stands to its end (or packsize bytes)
  // into the output, then releases the buffers. The input must be able to
  // seek back. bytesout then holds the compressed size. Returns ok,
  // readfailed or writefailed.
  status compress();

  std::uint32_t bytesout = 0;

 private:
  bool prescan();
  std::uint32_t readblock();
  void countbyte(std::uint32_t count);
  void codeblock();
  std::uint32_t modelled(methodmode mode);
  void dropcontinuation(std::uint64_t start);
  void checkconsistency(std::uint32_t method, std::uint32_t costed);
  void releasebuffers();
  bool haswindow() const { return current.haswindow(); }
  // Where the input stands between blocks: every byte consumed is in bytesin.
  std::uint64_t inputposition() const { return inputstart + bytesin; }
  // Bytes of the packed stream so far, the textflag byte included.
  std::uint32_t streambytes() const { return textflagbytes + out.bytes(); }
  // The framing (framing.cpp).
  void puttextflag(bool text);
  std::uint32_t putheader(std::uint32_t method);
  void putbits(std::uint32_t n);
  void putrunheader(std::uint32_t g);
  void putrawbyte(std::uint32_t value, std::uint32_t previous);
  void putrawrun();
  std::uint32_t rawblock();

  kavrelproductmethods productmethods;
  kavrelmethods& methods_;
  codinghost* host_ = nullptr;
  bytesink* output_ = nullptr;
  sourcereader input_;
  bool textmode = false;
  packvalues values_;
  std::uint32_t windowsize = 0;  // W, in bytes

  currentblock current;
  codebits blockbits;  // the current block's code, without its header
  std::uint32_t codelength = 0;
  std::uint32_t lastcoded = 0;  // number of the last coded block, 0 before the first
  std::uint32_t bytesin = 0;
  // A run continuation of the block in hand: the driver adds its bytes to
  // bytesin when the block is coded with them, or seeks back when another
  // coding wins.
  runcontinuation continuation;
  bool inputended = false;  // a read failed, or a run continuation reached the end
  submodelkind submodel = submodelkind::runsmodel;
  bool textlike = false;

  compressorwindow window;
  std::unique_ptr<std::uint8_t[]> grid;  // gridbytes, allocated in every mode
  bitoutput out;
  std::uint32_t headerbits = 0, headerlength = 0;
  std::uint64_t rawrunstart = 0;
  std::uint64_t inputstart = 0;
  std::uint32_t textflagbytes = 0;
  bool textflagfailed = false;
  progressgate percentgate;
};
