// The fuzz bodies of the engine's entry points: the decompressor and the
// text decoder over arbitrary streams, and a compress-decompress round trip
// that also checks the compressor's output depends on its input alone. All
// code memory; a body depends on nothing an earlier input left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Original sizes stay below 1 MiB so that each input is quick to run.
inline constexpr std::uint32_t sizemask = 0xFFFFF;

// Bit 0 noprobability, 1 streammode, 2 textmode, as in an entry's flags.
inline codingflags flagsof(std::uint8_t flags) {
  return {(flags & 4) != 0, (flags & 2) != 0, (flags & 1) != 0};
}

// Decodes a packed stream as extraction would an entry with these flags
// (bits as flagsof, bit 3 the key is used).
inline status decodepacked(const std::uint8_t* packed, std::size_t size, std::uint8_t flags, std::uint8_t key,
                           std::uint32_t window, std::uint32_t originalsize, bytes& output) {
  bool streammode = (flags & 2) != 0;
  unpackvalues values{streammode ? 0 : originalsize, (flags & 8) != 0, key};
  memorysource input({packed, size});
  memorysink sink(output);
  silentcodinghost quiet;
  auto decoder = std::make_unique<dekavrel>();
  decoder->init(input, sink, flagsof(flags), window, originalsize, values, quiet);
  return decoder->decompress();
}

// "" when a decoder kept to its size: never past it, all of it on ok.
inline std::string sizeproblem(status result, std::size_t written, std::uint32_t originalsize) {
  if (written > originalsize)
    return "wrote " + std::to_string(written) + " bytes of " + std::to_string(originalsize);
  if (result == status::ok && written != originalsize)
    return "ok after " + std::to_string(written) + " bytes of " + std::to_string(originalsize);
  if (result != status::ok && result != status::corruptdata) return "neither ok nor damaged data";
  return {};
}

// Bytes 0-6: flags (as decodepacked), key, window (2 bytes, as stored), original size (3 bytes); the
// rest is the packed stream.
inline std::string decodeanystream(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 7;
  if (size < prefix) return {};
  std::uint32_t window = bigendian(data + 2, 2);
  std::uint32_t originalsize = bigendian(data + 4, 3) & sizemask;
  bytes output;
  status result = decodepacked(data + prefix, size - prefix, data[0], data[1], window, originalsize, output);
  return sizeproblem(result, output.size(), originalsize);
}

// Bytes 0-2: original size; the rest is the text-coded stream.
inline std::string decodeanytext(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 3;
  if (size < prefix) return {};
  std::uint32_t originalsize = bigendian(data, 3) & sizemask;
  memorysource input({data + prefix, size - prefix});
  sourcereader reader(input);
  bytes output;
  memorysink sink(output);
  sinkwriter writer(sink);
  silentcodinghost quiet;
  status result = textdecode(reader, writer, originalsize, quiet);
  if (!writer.finish()) return "writing to memory failed";
  return sizeproblem(result, output.size(), originalsize);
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

// Bytes 0-3: flags (as decodepacked), key, window (2 bytes, 0 for
// 65536); the rest is the file. Compressed by a fresh compressor and again
// by one that has just coded the reversed file, the two must agree.
inline std::string roundtrip(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 4;
  if (size < prefix) return {};
  std::uint8_t flags = data[0];
  std::uint32_t window = bigendian(data + 2, 2);
  if (window == 0) window = windowlimit;
  const std::uint8_t* file = data + prefix;
  std::size_t filesize = size - prefix;
  packvalues values{static_cast<std::uint32_t>(filesize), window, (flags & 8) != 0, data[1]};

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
  status result = decodepacked(packed.data(), packed.size(), flags, data[1], window, values.packsize, output);
  if (result != status::ok) return "the packed stream does not decode";
  if (output != bytes(file, file + filesize)) return "restored bytes differ";
  return {};
}

}  // namespace fuzzing
