#include "archive/entrydata.h"

#include <optional>
#include <vector>

#include "archive/enginehost.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/processvalues.h"
#include "platform/files.h"

namespace {
constexpr std::size_t storeblocksize = 65536;
}

datawrite storedata(std::FILE* input, std::FILE* output, std::uint32_t size) {
  std::vector<char> buffer(storeblocksize);
  std::uint32_t left = size;
  while (left > 0) {
    std::size_t want = left < storeblocksize ? left : storeblocksize;
    std::size_t got = std::fread(buffer.data(), 1, want, input);
    if (got != want) return datawrite::readfailed;
    if (std::fwrite(buffer.data(), 1, got, output) != got) return datawrite::writefailed;
    host().pausepoint();
    host().showprogress(hostpoint::storeblock, size - left, size);
    left -= static_cast<std::uint32_t>(got);
  }
  return datawrite::ok;
}

datacompressor::datacompressor() : compressor_(std::make_unique<kavrel>()) {}
datacompressor::~datacompressor() = default;

datawrite datacompressor::compress(std::FILE* input, std::FILE* output, const fileentry& entry,
                                   std::uint32_t& bytesout) {
  // A file that changed size after indexing would not decode to its recorded size.
  std::optional<std::uint64_t> size = sizeofopen(input);
  if (!size || *size != packsize) return datawrite::readfailed;
  packwindow = entry.window;
  int started = compressor_->init(input, output, (entry.flags & textmodeflag) != 0,
                                  (entry.flags & streammodeflag) != 0,
                                  (entry.flags & noprobabilityflag) != 0);
  if (started == 1) return datawrite::nomemory;
  if (started != 0) return datawrite::smallwindow;
  compressor_->compress();
  bytesout = compressor_->bytesout;
  if (std::ferror(input)) return datawrite::readfailed;
  if (std::ferror(output)) return datawrite::writefailed;
  return datawrite::ok;
}

datawrite restorecompressed(std::FILE* input, std::FILE* output, const fileentry& entry) {
  auto decompressor = std::make_unique<dekavrel>();
  decompressor->entryname = entry.filename;
  decompressor->init(input, output, (entry.flags & streammodeflag) != 0,
                     (entry.flags & noprobabilityflag) != 0, (entry.flags & textmodeflag) != 0,
                     entry.window, entry.filesize);
  switch (decompressor->decompress()) {
    case status::ok: break;
    case status::corrupt: return datawrite::damaged;
    case status::nomemory: return datawrite::nomemory;
    case status::ioerror: return std::ferror(output) ? datawrite::writefailed : datawrite::readfailed;
  }
  if (std::ferror(output)) return datawrite::writefailed;
  return datawrite::ok;
}
