// The decompressor: restores one file from its packed stream by count. The
// driver reads the framing (framing.cpp: textflag, block and run headers,
// raw runs, Stream raw blocks, the tail), hands each coded block to its
// method's decoder (dekavrelmethods.h), which restores it through the block
// restorer, and hands text-coded entries to the text decoder.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/dekavrelmethods.h"
#include "engine/packedstream.h"
#include "engine/status.h"

class dekavrel {
 public:
  // With the product method decoders, or with `methods`, which must outlive it.
  dekavrel();
  explicit dekavrel(dekavrelmethods& methods);
  dekavrel(const dekavrel&) = delete;
  dekavrel& operator=(const dekavrel&) = delete;
  virtual ~dekavrel();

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
  // the caller names the entry. bytesout then holds the bytes restored.
  status decompress();

  std::uint32_t bytesout = 0;

 private:
  status decodeall();
  status decodeblocks();
  status modelled();
  status dispatch(std::uint32_t method);
  bool haswindow() const { return out_.haswindow(); }
  // The framing (framing.cpp).
  int gettextflag();
  status decodeblock();
  status decodenormal();
  status decodestream();
  status getrawrun(std::uint32_t g);
  status rawblock(std::uint32_t firstbit);
  void restoretail();

  dekavrelproductmethods productmethods;
  dekavrelmethods& methods_;
  codinghost* host_ = nullptr;
  codingflags flags_;
  unpackvalues values_;
  std::uint32_t originalsize_ = 0;
  sourcereader input_;
  bitinput in_;
  blockrestorer out_;
  std::unique_ptr<std::uint8_t[]> grid;  // gridbytes, allocated in every mode
  bool allocationfailed = false;
};
