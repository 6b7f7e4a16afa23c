// The decompressor's output side, through which every unit of the block
// coding restores its bytes: the output with its progress, and in Normal
// framing the window with its byte counts and the Huffman snapshot. The
// method decoders restore a block through startblock, restorebyte and
// finishblock; the framing (raw runs, Stream raw blocks, the tail) through
// the calls below them. These steps mirror the compressor's window upkeep
// and Huffman timing exactly, so both sides hold the same counts at every
// block.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/packedstream.h"
#include "engine/progressgate.h"
#include "engine/slidingwindow.h"

class blockrestorer {
 public:
  // Restores one entry of `originalsize` bytes into output, in the framing of
  // flags, showing progress to host as a percentage of unpacksize (none
  // when it is 0). No window is kept until allocatewindow.
  void start(bytesink& output, codingflags flags, std::uint32_t originalsize, std::uint32_t unpacksize,
             codinghost& host);
  // Normal framing: a window of windowsize bytes; false when it cannot be allocated.
  bool allocatewindow(std::uint32_t windowsize);
  // Normal framing, before the first block: the window zero-filled and every count 1.
  void setupwindow();
  void release() { windowbuffer.release(); }

  // ---- The method decoder protocol ----
  // Before reading a block's code: counts the block and, in Normal framing
  // at block 1 and every fourth, takes the Huffman snapshot of the counts.
  void startblock() {
    ++blocknumber_;
    if (haswindow() && (blocknumber_ == 1 || blocknumber_ % 4 == 0)) takesnapshot();
  }
  // Each of the block's 64 bytes in order, k = 0..63.
  void restorebyte(std::uint32_t k, std::uint8_t value, decodername name) {
    if (haswindow()) windowbytes()[windowsize_ + k] = value;
    output_.put(value);
    ++bytesout_;
    if (percentgate.due(bytesout_)) progress(bytesout_, name);
  }
  // The block's 64 bytes at once, as 64 restorebyte calls in order would
  // restore them, with the same progress calls.
  void restoreblock(const std::uint8_t* bytes, decodername name) {
    if (haswindow()) std::memcpy(windowbytes() + windowsize_, bytes, blockbytes);
    output_.put(bytes, blockbytes);
    std::uint32_t done = bytesout_;
    bytesout_ += blockbytes;
    // Each byte count of the block at which the gate opens, in order.
    while (percentgate.due(bytesout_)) {
      done = static_cast<std::uint32_t>(percentgate.opensafter(done));
      progress(done, name);
    }
  }
  // After the 64th: the block's bytes counted into the window's, and the
  // window moves on by one block.
  void finishblock();
  // A byte of a run continuation: output only. Returns false (and writes
  // nothing) when it would pass the original size or the output failed.
  bool restorecontinuationbyte(std::uint8_t value);
  std::uint32_t remaining() const { return originalsize_ - bytesout_; }

  // ---- What a method decoder reads ----
  // The block being decoded, counted from 1 by startblock.
  std::uint32_t blocknumber() const { return blocknumber_; }
  std::uint32_t windowsize() const { return windowsize_; }
  // Entries 0 .. W - 1: the history; W + k: byte k of the block, once restored.
  const std::uint8_t* window() const { return windowbuffer.at(); }
  // The counts of the last Huffman snapshot, and the counts as they stand.
  const std::uint32_t* huffmancounts() const { return huffmancounts_; }
  const std::uint32_t* windowcounts() const { return windowcounts_; }
  bool haswindow() const { return !flags_.noprobability && !flags_.streammode; }
  bool streammode() const { return flags_.streammode; }

  // ---- The framing's ----
  // A byte of a raw run at place k of its block; after the 64th the caller
  // ends the block with startblock and finishblock. Its progress counts the
  // bytes before it.
  void restorerunbyte(std::uint32_t k, std::uint8_t value);
  // A Stream raw block, whose bytes show the progress of the bytes before it.
  void restorerawblock(const std::uint8_t* bytes);
  // A byte of the tail after the last block; progress only past one block.
  void restoretailbyte(std::uint8_t value);
  std::uint32_t bytesout() const { return bytesout_; }
  // Where the text decoder writes an entry that the text coder coded.
  sinkwriter& writer() { return output_; }

 private:
  std::uint8_t* windowbytes() { return windowbuffer.at(); }
  void takesnapshot();
  void progress(std::uint32_t done, decodername name);

  sinkwriter output_;
  codinghost* host_ = nullptr;
  codingflags flags_;
  std::uint32_t originalsize_ = 0;
  std::uint32_t unpacksize_ = 0;
  std::uint32_t bytesout_ = 0;
  std::uint32_t blocknumber_ = 0;
  std::uint32_t windowsize_ = 0;
  progressgate percentgate;
  slidingbuffer<std::uint8_t> windowbuffer;
  std::uint32_t windowcounts_[256] = {};
  std::uint32_t huffmancounts_[256] = {};
};
