// One entry's data in both directions: copied in 64 KiB blocks when stored,
// or run through the compressor and the decompressor. Kept apart from the
// roads so the engine's headers meet the container's only here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "archive/filetable.h"
#include "engine/packedstream.h"

enum class [[nodiscard]] datawrite {
  ok,
  readfailed,   // the input ended early or could not be read
  writefailed,  // the data file could not be written
  nomemory,     // the compressor could not allocate its buffers
  smallwindow,  // the window is below what the compressor needs
  damaged,      // the packed stream is damaged (already shown)
};

// Copies exactly `size` bytes from input to output in 64 KiB blocks, with a
// `storeblock` progress report after each block. Used to store a file and to
// restore a stored entry.
datawrite storedata(std::FILE* input, std::FILE* output, std::uint32_t size);

class kavrel;

// One compressor per create run, made before the first file is compressed.
class datacompressor {
 public:
  datacompressor();
  ~datacompressor();
  datacompressor(const datacompressor&) = delete;
  datacompressor& operator=(const datacompressor&) = delete;

  // Compresses `entry`'s file from input into output with the entry's flags
  // and `values` (packsize the entry's size). On ok, `bytesout` is the
  // compressed size.
  datawrite compress(std::FILE* input, std::FILE* output, const fileentry& entry, const packvalues& values,
                     std::uint32_t& bytesout);

 private:
  std::unique_ptr<kavrel> compressor_;
};

// The method flags of an entry, as the coders take them.
codingflags codingflagsof(const fileentry& entry);

// Restores the compressed entry `entry` (its flags, window and size) from
// input, which stands at its packed stream, into output, with `values`. A
// damaged stream or a failed allocation has been shown already;
// `readfailed` and `writefailed` have not.
datawrite restorecompressed(std::FILE* input, std::FILE* output, const fileentry& entry,
                            const unpackvalues& values);
