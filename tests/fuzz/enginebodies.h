// The fuzz bodies of the engine's entry points: the decompressor and the
// text decoder over arbitrary streams, and a compress-decompress round trip
// that also checks the compressor's output depends on its input alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/processvalues.h"
#include "engine/textcoder.h"
#include "fuzz/fuzzsupport.h"

namespace fuzzing {

// Original sizes stay below 1 MiB so that each input is quick to run.
inline constexpr std::uint32_t sizemask = 0xFFFFF;

// Decodes a packed stream as extraction would an entry with these flags
// (bit 0 noprobability, 1 streammode, 2 textmode, 3 the key is used).
inline status decodepacked(const std::uint8_t* packed, std::size_t size, std::uint8_t flags, std::uint8_t key,
                           std::uint32_t window, std::uint32_t originalsize, collectingstream& output) {
  bool streammode = (flags & 2) != 0;
  unpackprotected = (flags & 8) != 0;
  unpackkey = key;
  unpacksize = streammode ? 0 : originalsize;
  std::FILE* input = readingstream(packed, size);
  auto decoder = std::make_unique<dekavrel>();
  decoder->entryname = "fuzz";
  decoder->init(input, output.file(), streammode, (flags & 1) != 0, (flags & 4) != 0, window, originalsize);
  status result = decoder->decompress();
  std::fclose(input);
  unpackprotected = false;
  return result;
}

// "" when a decoder kept to its size: never past it, all of it on ok.
inline std::string sizeproblem(status result, std::size_t written, std::uint32_t originalsize) {
  if (written > originalsize)
    return "wrote " + std::to_string(written) + " bytes of " + std::to_string(originalsize);
  if (result == status::ok && written != originalsize)
    return "ok after " + std::to_string(written) + " bytes of " + std::to_string(originalsize);
  if (result != status::ok && result != status::corrupt) return "neither ok nor corrupt";
  return {};
}

// Bytes 0-6: flags (as decodepacked), key, window (2 bytes, as stored), original size (3 bytes); the
// rest is the packed stream.
inline std::string decodeanystream(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 7;
  if (size < prefix) return {};
  installquiethost();
  std::uint32_t window = bigendian(data + 2, 2);
  std::uint32_t originalsize = bigendian(data + 4, 3) & sizemask;
  collectingstream output;
  status result = decodepacked(data + prefix, size - prefix, data[0], data[1], window, originalsize, output);
  return sizeproblem(result, output.contents().size(), originalsize);
}

// Bytes 0-2: original size; the rest is the text-coded stream.
inline std::string decodeanytext(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 3;
  if (size < prefix) return {};
  installquiethost();
  std::uint32_t originalsize = bigendian(data, 3) & sizemask;
  std::FILE* input = readingstream(data + prefix, size - prefix);
  collectingstream output;
  status result = textdecode(input, output.file(), originalsize);
  std::fclose(input);
  return sizeproblem(result, output.contents().size(), originalsize);
}

// One compression from a fresh compressor and a fresh text coder; empty
// when the settings are refused.
inline std::vector<std::uint8_t> compressfresh(const std::uint8_t* data, std::size_t size, std::uint8_t flags,
                                               bool& refused) {
  resettextstate();
  std::FILE* input = readingstream(data, size);
  collectingstream output;
  auto compressor = std::make_unique<kavrel>();
  refused = compressor->init(input, output.file(), (flags & 4) != 0, (flags & 2) != 0, (flags & 1) != 0) != 0;
  if (!refused) compressor->compress();
  std::fclose(input);
  return output.contents();
}

// Bytes 0-3: flags (as decodepacked), key, window (2 bytes, 0 for
// 65536); the rest is the file.
inline std::string roundtrip(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t prefix = 4;
  if (size < prefix) return {};
  installquiethost();
  std::uint8_t flags = data[0];
  std::uint32_t window = bigendian(data + 2, 2);
  if (window == 0) window = windowlimit;
  const std::uint8_t* file = data + prefix;
  std::size_t filesize = size - prefix;
  packsize = static_cast<std::uint32_t>(filesize);
  packwindow = window;
  packprotected = (flags & 8) != 0;
  packkey = data[1];

  bool refused = false;
  std::vector<std::uint8_t> packed = compressfresh(file, filesize, flags, refused);
  if (refused) {
    packprotected = false;
    return {};
  }
  bool refusedagain = false;
  std::vector<std::uint8_t> again = compressfresh(file, filesize, flags, refusedagain);
  packprotected = false;
  if (refusedagain || again != packed) return "two compressions differ";

  collectingstream output;
  status result = decodepacked(packed.data(), packed.size(), flags, data[1], window, packsize, output);
  if (result != status::ok) return "the packed stream does not decode";
  if (output.contents() != std::vector<std::uint8_t>(file, file + filesize)) return "restored bytes differ";
  return {};
}

}  // namespace fuzzing
