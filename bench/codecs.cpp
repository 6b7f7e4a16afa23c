// The benchmark's columns: the engine's text coder and whole compressor
// (with the option words' flags) on the caller's buffers, and zlib, xz,
// bzip2 and zstd through their one-shot buffer calls.
#include "bench/codecs.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>
#include <stdexcept>

#include "engine/bytestreams.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/textcoder.h"
#include "support/silentcodinghost.h"

namespace {

// Every coding failure becomes an exception; the benchmark's main prints its text after
// "kavrel_bench: " and exits with 1.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Writes into the room the caller made; a coding that does not fit fails.
class roomsink final : public bytesink {
 public:
  explicit roomsink(outputbytes room) : room_(room) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    // Written as a subtraction so that used_ + count cannot overflow; used_ never exceeds the
    // room. With a room of 10 bytes and 8 used, a write of 3 is refused and nothing is copied.
    if (count > room_.size() - used_) return false;
    std::copy(bytes, bytes + count, room_.data() + used_);
    used_ += count;
    return true;
  }
  // The length of the coded output, which each coding returns.
  std::size_t used() const { return used_; }

 private:
  outputbytes room_;
  std::size_t used_ = 0;
};

codec textcoder() {
  return {"text coder", false,
          [](inputbytes input, outputbytes output) {
            memorysource source(input);
            sourcereader reader(source);
            roomsink room(output);
            sinkwriter writer(room);
            silentcodinghost quiet;
            // The input length is passed as the count of bytes to code, so the whole buffer is
            // coded.
            textencode(reader, writer, static_cast<std::uint32_t>(input.size()), quiet);
            // finish passes on what the writer still holds; a refusal by the room at that point is
            // reported here.
            if (!writer.finish()) fail("output does not fit");
            return room.used();
          },
          [](inputbytes packed, std::size_t originalsize, outputbytes output) {
            memorysource source(packed);
            sourcereader reader(source);
            roomsink room(output);
            sinkwriter writer(room);
            silentcodinghost quiet;
            // The decoder is told the original length, since it is given only the packed bytes.
            if (textdecode(reader, writer, static_cast<std::uint32_t>(originalsize), quiet) != status::ok)
              fail("text decoder reported an error");
            if (!writer.finish()) fail("output does not fit");
            return room.used();
          }};
}

struct engineflags {
  // Appended to "kavrel", so the column reads "kavrel -d1", or plain "kavrel" for the empty words.
  const char* words;  // as the name of the column
  codingflags flags;
};

// The whole engine as the create road and extraction run it for one file.
// The coder objects are held on the heap, so that the memory probe counts
// them whole (stack pages touched earlier in the process would hide part).
codec enginecodec(engineflags engine) {
  return {std::string("kavrel") + engine.words, false,
          [engine](inputbytes input, outputbytes output) {
            memorysource source(input);
            roomsink room(output);
            silentcodinghost quiet;
            // The coder is told the whole input length up front, with the default window.
            packvalues values{.packsize = static_cast<std::uint32_t>(input.size()), .packwindow = defaultwindow};
            auto compressor = std::make_unique<kavrel>();
            if (compressor->init(source, room, engine.flags, values, quiet) != status::ok) fail("kavrel::init failed");
            if (compressor->compress() != status::ok) fail("kavrel::compress failed or its output does not fit");
            return room.used();
          },
          [engine](inputbytes packed, std::size_t originalsize, outputbytes output) {
            memorysource source(packed);
            roomsink room(output);
            silentcodinghost quiet;
            const auto size = static_cast<std::uint32_t>(originalsize);
            // The decoder is given the same flags as the encoder and the original size both as its
            // size and as its unpack size.
            auto decompressor = std::make_unique<dekavrel>();
            decompressor->init(source, room, engine.flags, defaultwindow, size, unpackvalues{.unpacksize = size},
                               quiet);
            if (decompressor->decompress() != status::ok) fail("dekavrel reported an error");
            return room.used();
          }};
}

codec zlibcodec(int level) {
  return {"zlib-" + std::to_string(level), true,
          [level](inputbytes input, outputbytes output) {
            // On the way in, size is the room's capacity; on the way out, it is the number of
            // bytes written. Output that does not fit makes compress2 return an error, which
            // fails.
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
            // lzma_easy_buffer_encode appends from this position, so it must start at zero;
            // afterwards it holds the packed length.
            std::size_t size = 0;
            if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC32, nullptr, input.data(), input.size(), output.data(),
                                        &size, output.size()) != LZMA_OK)
              fail("xz encode");
            return size;
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            // No memory limit and no decoder flags; the whole stream must be decoded into the room
            // for LZMA_OK.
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
  // A static byte gives a lasting address to stand in for an empty span's data pointer.
  static char nothing = 0;
  return data == nullptr ? &nothing : const_cast<char*>(reinterpret_cast<const char*>(data));
}

codec bzip2codec(int blocksize) {
  return {"bzip2-" + std::to_string(blocksize), true,
          [blocksize](inputbytes input, outputbytes output) {
            unsigned size = static_cast<unsigned>(output.size());
            // blocksize is in units of 100 kB (9 is the largest); verbosity and workFactor are 0,
            // which selects quiet output and the library's default fallback threshold.
            if (BZ2_bzBuffToBuffCompress(asbzip2buffer(output.data()), &size, asbzip2buffer(input.data()),
                                         static_cast<unsigned>(input.size()), blocksize, 0, 0) != BZ_OK)
              fail("bzip2 compress");
            return static_cast<std::size_t>(size);
          },
          [](inputbytes packed, std::size_t, outputbytes output) {
            unsigned size = static_cast<unsigned>(output.size());
            // small = 0 selects the faster decompressor that uses more memory; verbosity is 0.
            if (BZ2_bzBuffToBuffDecompress(asbzip2buffer(output.data()), &size, asbzip2buffer(packed.data()),
                                           static_cast<unsigned>(packed.size()), 0, 0) != BZ_OK)
              fail("bzip2 decompress");
            return static_cast<std::size_t>(size);
          }};
}

codec zstdcodec(int level) {
  return {"zstd-" + std::to_string(level), true,
          [level](inputbytes input, outputbytes output) {
            // The return value is either the packed length or an error code, and only ZSTD_isError
            // tells the two apart.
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

// The room each coding is given: twice the input plus 64 KiB. For example, a 1000-byte file gets
// 67536 bytes. A coder whose output goes past this fails rather than being cut short.
std::size_t packedcapacity(std::size_t originalsize) { return 2 * originalsize + 65536; }

std::vector<codec> benchmarkcodecs() {
  // Ten columns in print order. --coder must match these names exactly, such as "kavrel -m1" or
  // "zstd-19".
  return {textcoder(),
          enginecodec({"", {}}),
          enginecodec({" -d1", {.textmode = true}}),
          enginecodec({" -m1", {.streammode = true}}),
          enginecodec({" -c1", {.noprobability = true}}),
          zlibcodec(6),
          xzcodec(6),
          bzip2codec(9),
          zstdcodec(3),
          zstdcodec(19)};
}
