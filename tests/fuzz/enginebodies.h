// The fuzz bodies of the engine's entry points: the decompressor and the
// text decoder over arbitrary streams, and a compress-decompress round trip
// that also checks the compressor's output depends on its input alone. All
// code memory; a body depends on nothing an earlier input left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bytestreams.h"
#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/textcoder.h"
#include "fuzz/fuzzsupport.h"
#include "support/silentcodinghost.h"

namespace fuzzing {

using bytes = std::vector<std::uint8_t>;

// Appends to a vector up to `outputlimit` bytes, refusing any write past it.
// Original sizes take every 32-bit value, as an archive entry's do, so a few
// bytes may ask for 4 GiB: the decoder must then stop with writefailed.
class cappedsink final : public bytesink {
 public:
  explicit cappedsink(bytes& output) : output_(output) {}
  bool write(const std::uint8_t* data, std::size_t count) override {
    offered_ += count;
    if (output_.size() + count > outputlimit) {
      cut_ = true;
      return false;
    }
    output_.insert(output_.end(), data, data + count);
    return true;
  }
  // Bytes the decoder sent, the refused ones included.
  std::uint64_t offered() const { return offered_; }
  bool cut() const { return cut_; }

 private:
  bytes& output_;
  std::uint64_t offered_ = 0;
  bool cut_ = false;
};

// Flags as an entry record holds them: bit 0 noprobability, 1 streammode,
// 2 textmode, 3 the window field follows; and bit 4 the entry is protected.
inline constexpr std::uint8_t windowfollowsbit = 8, protectedbit = 16;
inline codingflags flagsof(std::uint8_t flags) {
  return {(flags & 4) != 0, (flags & 2) != 0, (flags & 1) != 0};
}

// The key a protected entry's stream is read with; nothing when unprotected.
inline std::optional<std::uint8_t> keyof(std::uint8_t flags, std::uint8_t key) {
  if ((flags & protectedbit) == 0) return std::nullopt;
  return key;
}

// The window an entry record gives the decoder: none (0, taken as 16384)
// unless the field follows, whose 16 bits hold 65536 as 0.
inline std::uint32_t windowofrecord(std::uint8_t flags, const std::uint8_t* stored) {
  if ((flags & windowfollowsbit) == 0) return 0;
  std::uint32_t window = bigendian(stored, 2);
  return window == 0 ? windowlimit : window;
}

// Decodes a packed stream as extraction would an entry with these flags
// (bits as flagsof), window, size and key.
inline status decodepacked(const std::uint8_t* packed, std::size_t size, std::uint8_t flags,
                           std::optional<std::uint8_t> key, std::uint32_t window, std::uint32_t originalsize,
                           bytesink& sink) {
  bool streammode = (flags & 2) != 0;
  unpackvalues values{streammode ? 0 : originalsize, key.has_value(), key.value_or(0)};
  memorysource input({packed, size});
  silentcodinghost quiet;
  auto decoder = std::make_unique<dekavrel>();
  decoder->init(input, sink, flagsof(flags), window, originalsize, values, quiet);
  return decoder->decompress();
}

// "" when a decoder kept to its size: never past it, all of it on ok, and
// writefailed only where the output was cut.
inline std::string sizeproblem(status result, const cappedsink& sink, std::uint32_t originalsize) {
  if (sink.offered() > originalsize)
    return "wrote " + std::to_string(sink.offered()) + " bytes of " + std::to_string(originalsize);
  if (result == status::ok && sink.offered() != originalsize)
    return "ok after " + std::to_string(sink.offered()) + " bytes of " + std::to_string(originalsize);
  if (result == status::writefailed) return sink.cut() ? "" : "writefailed with no failed write";
  if (result != status::ok && result != status::corruptdata) return "neither ok nor damaged data";
  return {};
}

// Byte 0: flags (as flagsof), 1: key, 2-3: the stored window, 4-7:
// original size; the rest is the packed stream.
inline std::string decodeanystream(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 8;
  if (size < prefix) return {};
  std::uint8_t flags = data[0];
  std::uint32_t originalsize = bigendian(data + 4, 4);
  bytes output;
  cappedsink sink(output);
  status result = decodepacked(data + prefix, size - prefix, flags, keyof(flags, data[1]),
                               windowofrecord(flags, data + 2), originalsize, sink);
  return sizeproblem(result, sink, originalsize);
}

// Bytes 0-3: original size; the rest is the text-coded stream.
inline std::string decodeanytext(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 4;
  if (size < prefix) return {};
  std::uint32_t originalsize = bigendian(data, 4);
  memorysource input({data + prefix, size - prefix});
  sourcereader reader(input);
  bytes output;
  cappedsink sink(output);
  sinkwriter writer(sink);
  silentcodinghost quiet;
  status result = textdecode(reader, writer, originalsize, quiet);
  if (!writer.finish() && result == status::ok) result = status::writefailed;
  return sizeproblem(result, sink, originalsize);
}

// One compression with `compressor`; empty when the settings are refused.
inline bytes compresswith(kavrel& compressor, const std::uint8_t* data, std::size_t size, std::uint8_t flags,
                          const packvalues& values, bool& refused) {
  memorysource input({data, size});
  bytes output;
  memorysink sink(output);
  silentcodinghost quiet;
  refused = compressor.init(input, sink, flagsof(flags), values, quiet) != status::ok;
  if (!refused && compressor.compress() != status::ok) return {};
  return output;
}

// Bytes 0-3: flags (as flagsof; the window always follows, as the create
// road writes it), key, window as stored; the rest is the file.
// Compressed by a fresh compressor and again by one that has just coded the
// reversed file, the two must agree.
inline std::string roundtrip(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 4;
  if (size < prefix) return {};
  std::uint8_t flags = data[0] | windowfollowsbit;
  std::uint32_t window = windowofrecord(flags, data + 2);
  const std::uint8_t* file = data + prefix;
  std::size_t filesize = size - prefix;
  packvalues values{static_cast<std::uint32_t>(filesize), window, (flags & protectedbit) != 0, data[1]};

  bool refused = false;
  auto fresh = std::make_unique<kavrel>();
  bytes packed = compresswith(*fresh, file, filesize, flags, values, refused);
  if (refused) return {};
  auto used = std::make_unique<kavrel>();
  bytes reversed(file, file + filesize);
  std::reverse(reversed.begin(), reversed.end());
  bool refusedagain = false;
  compresswith(*used, reversed.data(), reversed.size(), flags, values, refusedagain);
  bytes again = compresswith(*used, file, filesize, flags, values, refusedagain);
  if (refusedagain || again != packed) return "a compression after another differs from a fresh one";

  bytes output;
  cappedsink sink(output);
  status result =
      decodepacked(packed.data(), packed.size(), flags, keyof(flags, data[1]), window, values.packsize, sink);
  if (result != status::ok) return "the packed stream does not decode";
  if (output != bytes(file, file + filesize)) return "restored bytes differ";
  return {};
}

}  // namespace fuzzing
