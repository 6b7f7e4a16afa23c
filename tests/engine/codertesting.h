// Helpers for the engine's coder tests: a bit writer of their own for
// hand-made streams, and one-call compression and decompression of memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/textcoder.h"
#include "support/recordingcodinghost.h"

using bytes = std::vector<std::uint8_t>;

// Bits most significant first, as the packed stream holds them.
class testbits {
 public:
  testbits& put(std::uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) bits_.push_back(static_cast<int>((value >> i) & 1));
    return *this;
  }
  // A bit string written as text, e.g. "0011011"; blanks are ignored.
  testbits& put(const std::string& text) {
    for (char c : text)
      if (c == '0' || c == '1') bits_.push_back(c - '0');
    return *this;
  }
  testbits& putbytes(const bytes& values) {
    for (std::uint8_t v : values) put(v, 8);
    return *this;
  }
  std::size_t size() const { return bits_.size(); }

  // Packs the bits; the unfilled positions of the last byte take the bits of
  // the byte before it (or of `previous` when there is none), then every
  // byte is XORed with key.
  bytes pack(std::uint8_t key = 0, std::uint8_t previous = 0) const {
    bytes out;
    std::uint8_t last = previous;
    for (std::size_t i = 0; i < bits_.size(); i += 8) {
      std::uint8_t byte = 0;
      std::size_t filled = std::min<std::size_t>(8, bits_.size() - i);
      for (std::size_t j = 0; j < filled; ++j) byte |= static_cast<std::uint8_t>(bits_[i + j] << (7 - j));
      if (filled < 8) byte |= static_cast<std::uint8_t>(last & ((1u << (8 - filled)) - 1));
      last = byte;
      out.push_back(byte ^ key);
    }
    return out;
  }

 private:
  std::vector<int> bits_;
};

// The name of a flag set as the option words give it.
inline std::string flagsname(codingflags flags) {
  std::string text;
  if (flags.noprobability) text += "-c1 ";
  if (flags.streammode) text += "-m1 ";
  if (flags.textmode) text += "-d1 ";
  return text.empty() ? "none" : text;
}

inline constexpr codingflags noflags{};
inline constexpr codingflags c1{false, false, true};
inline constexpr codingflags m1{false, true, false};
inline constexpr codingflags c1m1{false, true, true};
inline constexpr codingflags d1m1{true, true, false};

// Compression settings; `size` -1 gives the data's own size as packsize.
struct packsettings {
  std::uint32_t window = 16384;
  bool protect = false;
  std::uint8_t key = 0;
  std::int64_t size = -1;
};

// Codes `data` with `coder`, or else with a fresh compressor of `methods`
// (the product methods unless given), reporting to `host` (a silent one
// unless given).
inline bytes compressed(const bytes& data, codingflags flags, packsettings settings = {},
                        kavrel* coder = nullptr, kavrelmethods* methods = nullptr,
                        codinghost* host = nullptr) {
  EXPECT_TRUE(coder == nullptr || methods == nullptr) << "a compressor brings its methods";
  std::unique_ptr<kavrel> local;
  if (!coder) local = methods ? std::make_unique<kavrel>(*methods) : std::make_unique<kavrel>();
  kavrel& compressor = coder ? *coder : *local;
  packvalues values;
  values.packsize = settings.size < 0 ? static_cast<std::uint32_t>(data.size())
                                      : static_cast<std::uint32_t>(settings.size);
  values.packwindow = settings.window;
  values.packprotected = settings.protect;
  values.packkey = settings.key;
  recordingcodinghost quiet;
  memorysource input(data);
  bytes result;
  memorysink output(result);
  EXPECT_EQ(compressor.init(input, output, flags, values, host ? *host : quiet), status::ok);
  EXPECT_EQ(compressor.compress(), status::ok);
  EXPECT_EQ(compressor.bytesout, result.size());
  return result;
}

struct decoded {
  status result;
  bytes data;
};

inline decoded decompressed(const bytes& stream, codingflags flags, std::uint32_t originalsize,
                            packsettings settings = {}, dekavrel* coder = nullptr,
                            dekavrelmethods* methods = nullptr, codinghost* host = nullptr) {
  EXPECT_TRUE(coder == nullptr || methods == nullptr) << "a decompressor brings its methods";
  std::unique_ptr<dekavrel> local;
  if (!coder) local = methods ? std::make_unique<dekavrel>(*methods) : std::make_unique<dekavrel>();
  dekavrel& decompressor = coder ? *coder : *local;
  unpackvalues values{originalsize, settings.protect, settings.key};
  recordingcodinghost quiet;
  memorysource input(stream);
  bytes data;
  memorysink output(data);
  decompressor.init(input, output, flags, settings.window, originalsize, values, host ? *host : quiet);
  status result = decompressor.decompress();
  return {result, data};
}

// The text coder alone on `data`, its input size given as `packsize`.
inline bytes textencoded(const bytes& data, codinghost& host, std::uint32_t packsize = 0) {
  memorysource input(data);
  sourcereader reader(input);
  bytes stream;
  memorysink output(stream);
  sinkwriter writer(output);
  std::uint32_t written = textencode(reader, writer, packsize, host);
  EXPECT_TRUE(writer.finish());
  EXPECT_EQ(written, stream.size());
  return stream;
}

// Deterministic bytes: xorshift, never the value `avoid` when it is below 256.
inline bytes randombytes(std::size_t count, std::uint32_t seed, int avoid = 256) {
  bytes data;
  std::uint32_t state = seed * 2654435761u + 1;
  while (data.size() < count) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    std::uint8_t v = static_cast<std::uint8_t>(state >> 11);
    if (v != avoid) data.push_back(v);
  }
  return data;
}

// A recording host for each test, which the tests' codings report to.
class codertest : public ::testing::Test {
 protected:
  bytes compressed(const bytes& data, codingflags flags, packsettings settings = {}, kavrel* coder = nullptr,
                   kavrelmethods* methods = nullptr) {
    return ::compressed(data, flags, settings, coder, methods, &recorder);
  }
  decoded decompressed(const bytes& stream, codingflags flags, std::uint32_t originalsize, packsettings settings = {},
                       dekavrel* coder = nullptr, dekavrelmethods* methods = nullptr) {
    return ::decompressed(stream, flags, originalsize, settings, coder, methods, &recorder);
  }
  recordingcodinghost recorder;
};
