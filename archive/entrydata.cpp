#include "archive/entrydata.h"

#include <optional>
#include <vector>

#include "archive/enginehost.h"
#include "engine/bytestreams.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "platform/files.h"

namespace {
constexpr std::size_t storeblocksize = 65536;
}

status storedata(std::FILE* input, std::FILE* output, std::uint32_t size) {
  std::vector<char> buffer(storeblocksize);
  std::uint32_t left = size;
  while (left > 0) {
    std::size_t want = left < storeblocksize ? left : storeblocksize;
    std::size_t got = std::fread(buffer.data(), 1, want, input);
    if (got != want) return status::readfailed;
    if (std::fwrite(buffer.data(), 1, got, output) != got) return status::writefailed;
    host().pausepoint();
    host().showprogress(hostpoint::storeblock, size - left, size);
    left -= static_cast<std::uint32_t>(got);
  }
  return status::ok;
}

datacompressor::datacompressor() : compressor_(std::make_unique<kavrel>()) {}
datacompressor::~datacompressor() = default;

codingflags codingflagsof(const fileentry& entry) {
  return {(entry.flags & textmodeflag) != 0, (entry.flags & streammodeflag) != 0,
          (entry.flags & noprobabilityflag) != 0};
}

status datacompressor::compress(std::FILE* input, std::FILE* output, const fileentry& entry,
                                const packvalues& values, std::uint32_t& bytesout) {
  // A file that changed size after indexing would not decode to its recorded size.
  std::optional<std::uint64_t> size = sizeofopen(input);
  if (!size || *size != values.packsize) return status::readfailed;
  filesource source(input);
  filesink sink(output);
  status started = compressor_->init(source, sink, codingflagsof(entry), values, host());
  if (started != status::ok) return started;
  status result = compressor_->compress();
  bytesout = compressor_->bytesout;
  return result;
}

status restorecompressed(std::FILE* input, std::FILE* output, const fileentry& entry, const unpackvalues& values) {
  auto decompressor = std::make_unique<dekavrel>();
  filesource source(input);
  filesink sink(output);
  decompressor->init(source, sink, codingflagsof(entry), entry.window, entry.filesize, values, host());
  return decompressor->decompress();
}
