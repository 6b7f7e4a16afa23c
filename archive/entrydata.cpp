/*
 * Moves one entry's data. storedata copies raw bytes in fixed blocks, with a pause and a progress
 * report for each block. datacompressor and restorecompressed pass the entry's method flags, the
 * values and the host to the compressor and the decompressor.
 */
#include "archive/entrydata.h"

#include <algorithm>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {
constexpr std::uint32_t storeblocksize = 65536;
}

status storedata(bytesource& input, bytesink& output, std::uint32_t size, enginehost& host) {
  std::uint32_t left = size;
  while (left > 0) {
    const std::uint32_t block = std::min(left, storeblocksize);
    // Before the block is read: a paused run reads nothing.
    host.pausepoint();
    for (std::uint32_t copied = 0; copied < block;) {
      std::span<const std::uint8_t> bytes = input.peek();
      // An empty peek means the input ended before `size` bytes were copied.
      if (bytes.empty()) return status::readfailed;
      // A peek may hold more than the block still needs: with block 65536, copied 60000 and 10000
      // bytes peeked, only 5536 are written and skipped.
      std::size_t count = std::min<std::size_t>(bytes.size(), block - copied);
      if (!output.write(bytes.data(), count)) return status::writefailed;
      input.skip(count);
      copied += static_cast<std::uint32_t>(count);
    }
    // Reports the bytes done before this block: a 100000-byte file reports 0, then 65536, and
    // never the full size.
    host.showprogress(hostpoint::storeblock, size - left, size);
    left -= block;
  }
  return status::ok;
}

datacompressor::datacompressor() : compressor_(std::make_unique<kavrel>()) {}
datacompressor::~datacompressor() = default;

codingflags codingflagsof(const fileentry& entry) {
  return {(entry.flags & textmodeflag) != 0, (entry.flags & streammodeflag) != 0,
          (entry.flags & noprobabilityflag) != 0};
}

status datacompressor::compress(bytesource& input, bytesink& output, const fileentry& entry,
                                const packvalues& values, enginehost& host, std::uint32_t& bytesout) {
  status started = compressor_->init(input, output, codingflagsof(entry), values, host);
  if (started != status::ok) return started;
  status result = compressor_->compress();
  // Copied from the compressor whatever the result.
  bytesout = compressor_->bytesout;
  return result;
}

status restorecompressed(bytesource& input, bytesink& output, const fileentry& entry, const unpackvalues& values,
                         enginehost& host) {
  auto decompressor = std::make_unique<dekavrel>();
  decompressor->init(input, output, codingflagsof(entry), entry.window, entry.filesize, values, host);
  return decompressor->decompress();
}
