// One entry's data in both directions: copied in 64 KiB blocks when stored,
// or run through the compressor and the decompressor. Kept apart from the
// roads so the engine's headers meet the container's only here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "archive/filetable.h"
#include "engine/packedstream.h"
#include "engine/status.h"

class kavrel;

// Copies exactly `size` bytes from input to output in 64 KiB blocks, with a
// `storeblock` progress report after each block. Used to store a file and to
// restore a stored entry. Returns ok, readfailed (the input ended early or
// could not be read) or writefailed.
status storedata(std::FILE* input, std::FILE* output, std::uint32_t size);

// The method flags of an entry, as the coders take them.
codingflags codingflagsof(const fileentry& entry);

// One compressor per create run, made before the first file is compressed.
class datacompressor {
 public:
  datacompressor();
  ~datacompressor();
  datacompressor(const datacompressor&) = delete;
  datacompressor& operator=(const datacompressor&) = delete;

  // Compresses `entry`'s file from input into output with the entry's flags
  // and `values` (packsize the entry's size), reporting to the installed
  // host. On ok, `bytesout` is the compressed size. Nothing is shown: the
  // result is one of ok, readfailed (also a file whose size changed since
  // it was indexed), writefailed, nomemory, smallwindow.
  status compress(std::FILE* input, std::FILE* output, const fileentry& entry, const packvalues& values,
                  std::uint32_t& bytesout);

 private:
  std::unique_ptr<kavrel> compressor_;
};

// Restores the compressed entry `entry` (its flags, window and size) from
// input, which stands at its packed stream, into output, with `values`. A
// failed allocation has been shown; the other results (corruptdata,
// readfailed, writefailed) have not.
status restorecompressed(std::FILE* input, std::FILE* output, const fileentry& entry, const unpackvalues& values);
