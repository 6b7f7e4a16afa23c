// Helpers for the engine's coder tests: a bit writer of their own for
// hand-made streams, streams in temporary files, and one-call compression
// and decompression with the process-wide values set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/processvalues.h"
#include "support/recordinghost.h"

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

// A temporary file holding data, positioned at its start.
inline std::FILE* filewith(const bytes& data) {
  std::FILE* file = std::tmpfile();
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), file);
  std::rewind(file);
  return file;
}

inline bytes contentsof(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  bytes data;
  for (int c; (c = std::getc(file)) != EOF;) data.push_back(static_cast<std::uint8_t>(c));
  return data;
}

struct codingflags {
  bool textmode = false, streammode = false, noprobability = false;
  std::string name() const {
    std::string text;
    if (noprobability) text += "-c1 ";
    if (streammode) text += "-m1 ";
    if (textmode) text += "-d1 ";
    return text.empty() ? "none" : text;
  }
};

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

inline bytes compressed(const bytes& data, codingflags flags, packsettings settings = {},
                        kavrel* coder = nullptr, const kavrelmethods* methods = nullptr) {
  kavrel local;
  kavrel& compressor = coder ? *coder : local;
  if (methods) compressor.methods = methods;
  packsize = settings.size < 0 ? static_cast<std::uint32_t>(data.size())
                               : static_cast<std::uint32_t>(settings.size);
  packwindow = settings.window;
  packprotected = settings.protect;
  packkey = settings.key;
  std::FILE* input = filewith(data);
  std::FILE* output = std::tmpfile();
  EXPECT_EQ(compressor.init(input, output, flags.textmode, flags.streammode, flags.noprobability), 0);
  compressor.compress();
  bytes result = contentsof(output);
  EXPECT_EQ(compressor.bytesout, result.size());
  std::fclose(input);
  std::fclose(output);
  packprotected = false;
  return result;
}

struct decoded {
  status result;
  bytes data;
};

inline decoded decompressed(const bytes& stream, codingflags flags, std::uint32_t originalsize,
                            packsettings settings = {}, dekavrel* coder = nullptr,
                            const dekavrelmethods* methods = nullptr) {
  dekavrel local;
  dekavrel& decompressor = coder ? *coder : local;
  if (methods) decompressor.methods = methods;
  unpacksize = originalsize;
  unpackprotected = settings.protect;
  unpackkey = settings.key;
  std::FILE* input = filewith(stream);
  std::FILE* output = std::tmpfile();
  decompressor.init(input, output, flags.streammode, flags.noprobability, flags.textmode,
                    settings.window, originalsize);
  status result = decompressor.decompress();
  bytes data = contentsof(output);
  std::fclose(input);
  std::fclose(output);
  unpackprotected = false;
  return {result, data};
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

// Installs a recording host for each test.
class codertest : public ::testing::Test {
 protected:
  void SetUp() override { installhost(recorder); }
  recordinghost recorder;
};
