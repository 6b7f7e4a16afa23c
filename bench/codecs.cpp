// The benchmark's columns: the engine's text coder and whole compressor
// (with the option words' flags) through streams over the caller's buffers,
// and zlib, xz, bzip2 and zstd through their one-shot buffer calls.
#include "bench/codecs.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/processvalues.h"
#include "engine/textcoder.h"

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

struct fileclose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using stream = std::unique_ptr<std::FILE, fileclose>;

// A read stream over `content`; fmemopen refuses an empty buffer, so an
// empty input reads from an empty temporary file instead.
stream openinput(inputbytes content) {
  std::FILE* file = content.empty() ? std::tmpfile()
                                    : fmemopen(const_cast<unsigned char*>(content.data()), content.size(), "rb");
  if (file == nullptr) fail("cannot open an input stream");
  return stream(file);
}

// Runs `code` from a stream over `input` to a stream over `output` and
// returns the number of bytes written. The output stream drops what does not
// fit, so a full buffer counts as too small.
template <typename coding>
std::size_t throughstreams(inputbytes input, outputbytes output, coding code) {
  stream in = openinput(input);
  stream out(fmemopen(output.data(), output.size(), "wb"));
  if (out == nullptr) fail("cannot open an output stream");
  code(in.get(), out.get());
  bool failed = std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0;
  long written = std::ftell(out.get());
  if (failed || written < 0 || static_cast<std::size_t>(written) >= output.size()) fail("output does not fit");
  return static_cast<std::size_t>(written);
}

codec textcoder() {
  return {"text coder", false,
          [](inputbytes input, outputbytes output) {
            return throughstreams(input, output, [](std::FILE* in, std::FILE* out) { textencode(in, out); });
          },
          [](inputbytes packed, std::size_t originalsize, outputbytes output) {
            return throughstreams(packed, output, [originalsize](std::FILE* in, std::FILE* out) {
              if (textdecode(in, out, static_cast<std::uint32_t>(originalsize)) != status::ok)
                fail("text decoder reported an error");
            });
          }};
}

struct engineflags {
  const char* words;  // as the name of the column
  bool textmode, streammode, noprobability;
};

// The whole engine as the create road and extraction run it for one file.
// The coder objects are held on the heap, so that the memory probe counts
// them whole (stack pages touched earlier in the process would hide part).
codec enginecodec(engineflags flags) {
  return {std::string("kavrel") + flags.words, false,
          [flags](inputbytes input, outputbytes output) {
            packsize = static_cast<std::uint32_t>(input.size());
            packwindow = 16384;
            packprotected = false;
            return throughstreams(input, output, [flags](std::FILE* in, std::FILE* out) {
              auto compressor = std::make_unique<kavrel>();
              if (compressor->init(in, out, flags.textmode, flags.streammode, flags.noprobability) != 0)
                fail("kavrel::init failed");
              compressor->compress();
            });
          },
          [flags](inputbytes packed, std::size_t originalsize, outputbytes output) {
            unpacksize = static_cast<std::uint32_t>(originalsize);
            unpackprotected = false;
            return throughstreams(packed, output, [flags, originalsize](std::FILE* in, std::FILE* out) {
              auto decompressor = std::make_unique<dekavrel>();
              decompressor->init(in, out, flags.streammode, flags.noprobability, flags.textmode, 16384,
                                 static_cast<std::uint32_t>(originalsize));
              if (decompressor->decompress() != status::ok) fail("dekavrel reported an error");
            });
          }};
}

codec zlibcodec(int level) {
  return {"zlib-" + std::to_string(level), true,
          [level](inputbytes input, outputbytes output) {
            uLongf size = output.size();
            if (compress2(output.data(), &size, input.data(), input.size(), level) != Z_OK) fail("zlib compress");
            return static_cast<std::size_t>(size);
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            uLongf size = output.size();
            if (uncompress(output.data(), &size, packed.data(), packed.size()) != Z_OK) fail("zlib uncompress");
            return static_cast<std::size_t>(size);
          }};
}

codec xzcodec(std::uint32_t preset) {
  return {"xz-" + std::to_string(preset), true,
          [preset](inputbytes input, outputbytes output) {
            std::size_t size = 0;
            if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC32, nullptr, input.data(), input.size(), output.data(),
                                        &size, output.size()) != LZMA_OK)
              fail("xz encode");
            return size;
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            std::uint64_t memlimit = UINT64_MAX;
            std::size_t inposition = 0, outposition = 0;
            if (lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &inposition, packed.size(),
                                          output.data(), &outposition, output.size()) != LZMA_OK)
              fail("xz decode");
            return outposition;
          }};
}

// bzip2 takes no null buffer, not even an empty one.
char* asbzip2buffer(const unsigned char* data) {
  static char nothing = 0;
  return data == nullptr ? &nothing : const_cast<char*>(reinterpret_cast<const char*>(data));
}

codec bzip2codec(int blocksize) {
  return {"bzip2-" + std::to_string(blocksize), true,
          [blocksize](inputbytes input, outputbytes output) {
            unsigned size = static_cast<unsigned>(output.size());
            if (BZ2_bzBuffToBuffCompress(asbzip2buffer(output.data()), &size, asbzip2buffer(input.data()),
                                         static_cast<unsigned>(input.size()), blocksize, 0, 0) != BZ_OK)
              fail("bzip2 compress");
            return static_cast<std::size_t>(size);
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            unsigned size = static_cast<unsigned>(output.size());
            if (BZ2_bzBuffToBuffDecompress(asbzip2buffer(output.data()), &size, asbzip2buffer(packed.data()),
                                           static_cast<unsigned>(packed.size()), 0, 0) != BZ_OK)
              fail("bzip2 decompress");
            return static_cast<std::size_t>(size);
          }};
}

codec zstdcodec(int level) {
  return {"zstd-" + std::to_string(level), true,
          [level](inputbytes input, outputbytes output) {
            std::size_t size = ZSTD_compress(output.data(), output.size(), input.data(), input.size(), level);
            if (ZSTD_isError(size)) fail("zstd compress");
            return size;
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            std::size_t size = ZSTD_decompress(output.data(), output.size(), packed.data(), packed.size());
            if (ZSTD_isError(size)) fail("zstd decompress");
            return size;
          }};
}

}  // namespace

std::size_t packedcapacity(std::size_t originalsize) { return 2 * originalsize + 65536; }

std::vector<codec> benchmarkcodecs() {
  return {textcoder(),
          enginecodec({"", false, false, false}),
          enginecodec({" -d1", true, false, false}),
          enginecodec({" -m1", false, true, false}),
          enginecodec({" -c1", false, false, true}),
          zlibcodec(6),
          xzcodec(6),
          bzip2codec(9),
          zstdcodec(3),
          zstdcodec(19)};
}
