// The benchmark's columns: the engine's text coder and whole compressor
// (with the option words' flags) through in-memory streams, and zlib, xz, bzip2 and zstd through their one-shot buffer calls.
#include "bench/codecs.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/processvalues.h"
#include "engine/textcoder.h"

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A read stream over `content`; fmemopen refuses an empty buffer, so an
// empty input reads from an empty temporary file instead.
std::FILE* openinput(const bytes& content) {
  std::FILE* file = content.empty() ? std::tmpfile()
                                    : fmemopen(const_cast<unsigned char*>(content.data()), content.size(), "rb");
  if (file == nullptr) fail("cannot open an input stream");
  return file;
}

// Runs `code` from a stream over `input` into a memory stream and returns what it wrote.
template <typename coding>
bytes throughstreams(const bytes& input, coding code) {
  std::FILE* in = openinput(input);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) fail("cannot open an output stream");
  code(in, out);
  std::fclose(in);
  std::fclose(out);
  bytes result(buffer, buffer + size);
  std::free(buffer);
  return result;
}

codec textcoder() {
  return {"text coder",
          [](const bytes& input) {
            return throughstreams(input, [](std::FILE* in, std::FILE* out) { textencode(in, out); });
          },
          [](const bytes& packed, std::size_t originalsize) {
            return throughstreams(packed, [originalsize](std::FILE* in, std::FILE* out) {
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
codec enginecodec(engineflags flags) {
  return {std::string("kavrel") + flags.words,
          [flags](const bytes& input) {
            packsize = static_cast<std::uint32_t>(input.size());
            packwindow = 16384;
            packprotected = false;
            return throughstreams(input, [flags](std::FILE* in, std::FILE* out) {
              kavrel compressor;
              if (compressor.init(in, out, flags.textmode, flags.streammode, flags.noprobability) != 0)
                fail("kavrel::init failed");
              compressor.compress();
            });
          },
          [flags](const bytes& packed, std::size_t originalsize) {
            unpacksize = static_cast<std::uint32_t>(originalsize);
            unpackprotected = false;
            return throughstreams(packed, [flags, originalsize](std::FILE* in, std::FILE* out) {
              dekavrel decompressor;
              decompressor.init(in, out, flags.streammode, flags.noprobability, flags.textmode, 16384,
                                static_cast<std::uint32_t>(originalsize));
              if (decompressor.decompress() != status::ok) fail("dekavrel reported an error");
            });
          }};
}

codec zlibcodec(int level) {
  return {"zlib-" + std::to_string(level),
          [level](const bytes& input) {
            uLongf size = compressBound(input.size());
            bytes packed(size);
            if (compress2(packed.data(), &size, input.data(), input.size(), level) != Z_OK) fail("zlib compress");
            packed.resize(size);
            return packed;
          },
          [](const bytes& packed, std::size_t originalsize) {
            bytes output(originalsize);
            uLongf size = originalsize;
            if (uncompress(output.data(), &size, packed.data(), packed.size()) != Z_OK || size != originalsize)
              fail("zlib uncompress");
            return output;
          }};
}

codec xzcodec(std::uint32_t preset) {
  return {"xz-" + std::to_string(preset),
          [preset](const bytes& input) {
            bytes packed(lzma_stream_buffer_bound(input.size()));
            std::size_t size = 0;
            if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC32, nullptr, input.data(), input.size(), packed.data(),
                                        &size, packed.size()) != LZMA_OK)
              fail("xz encode");
            packed.resize(size);
            return packed;
          },
          [](const bytes& packed, std::size_t originalsize) {
            bytes output(originalsize);
            std::uint64_t memlimit = UINT64_MAX;
            std::size_t inposition = 0, outposition = 0;
            if (lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &inposition, packed.size(),
                                          output.data(), &outposition, output.size()) != LZMA_OK ||
                outposition != originalsize)
              fail("xz decode");
            return output;
          }};
}

codec bzip2codec(int blocksize) {
  return {"bzip2-" + std::to_string(blocksize),
          [blocksize](const bytes& input) {
            unsigned size = static_cast<unsigned>(input.size() + input.size() / 100 + 600);
            bytes packed(size);
            if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                         const_cast<char*>(reinterpret_cast<const char*>(input.data())),
                                         static_cast<unsigned>(input.size()), blocksize, 0, 0) != BZ_OK)
              fail("bzip2 compress");
            packed.resize(size);
            return packed;
          },
          [](const bytes& packed, std::size_t originalsize) {
            bytes output(originalsize);
            unsigned size = static_cast<unsigned>(originalsize);
            if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(output.data()), &size,
                                           const_cast<char*>(reinterpret_cast<const char*>(packed.data())),
                                           static_cast<unsigned>(packed.size()), 0, 0) != BZ_OK ||
                size != originalsize)
              fail("bzip2 decompress");
            return output;
          }};
}

codec zstdcodec(int level) {
  return {"zstd-" + std::to_string(level),
          [level](const bytes& input) {
            bytes packed(ZSTD_compressBound(input.size()));
            std::size_t size = ZSTD_compress(packed.data(), packed.size(), input.data(), input.size(), level);
            if (ZSTD_isError(size)) fail("zstd compress");
            packed.resize(size);
            return packed;
          },
          [](const bytes& packed, std::size_t originalsize) {
            bytes output(originalsize);
            std::size_t size = ZSTD_decompress(output.data(), output.size(), packed.data(), packed.size());
            if (ZSTD_isError(size) || size != originalsize) fail("zstd decompress");
            return output;
          }};
}

}  // namespace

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
