// One entry's data in both directions: copied in 64 KiB blocks when stored,
// or run through the compressor and the decompressor. Kept apart from the
// roads so the engine's headers meet the container's only here. Each
// function reports to the host it is given, which for a road's worker is
// the handoff of its job.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "engine/bytestreams.h"
#include "engine/packedstream.h"
#include "engine/status.h"

class kavrel;

// Copies exactly `size` bytes from input to output in 64 KiB blocks, with a
// pause point before each block is read and a `storeblock` progress report
// after it. Used to store a file and to
// restore a stored entry. Returns ok, readfailed (the input ended early or
// could not be read) or writefailed.
status storedata(bytesource& input, bytesink& output, std::uint32_t size, enginehost& host);

// The method flags of an entry, as the coders take them.
codingflags codingflagsof(const fileentry& entry);

// A compressor made once and used for file after file (one per worker).
class datacompressor {
 public:
  datacompressor();
  ~datacompressor();
  datacompressor(const datacompressor&) = delete;
  datacompressor& operator=(const datacompressor&) = delete;

  // Compresses `entry`'s file from input into output with the entry's flags
  // and `values` (packsize the entry's size). On ok, `bytesout` is the
  // compressed size. Nothing is shown: the result is one of ok, readfailed,
  // writefailed, nomemory, smallwindow.
  status compress(bytesource& input, bytesink& output, const fileentry& entry, const packvalues& values,
                  enginehost& host, std::uint32_t& bytesout);

 private:
  std::unique_ptr<kavrel> compressor_;
};

// Restores the compressed entry `entry` (its flags, window and size) from
// input, which stands at its packed stream, into output, with `values`. A
// failed allocation has been shown; the other results (corruptdata,
// readfailed, writefailed) have not.
status restorecompressed(bytesource& input, bytesink& output, const fileentry& entry, const unpackvalues& values,
                         enginehost& host);
