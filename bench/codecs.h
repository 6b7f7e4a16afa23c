// The coders the benchmark compares, each as one column: a name and a pair
// of buffer-to-buffer functions. Adding a column is adding one entry.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;
using inputbytes = std::span<const unsigned char>;
using outputbytes = std::span<unsigned char>;

// Every coder writes into room the caller made beforehand, so that neither
// the timings nor the memory counts include growing an output buffer.
struct codec {
  std::string name;
  bool reference = false;  // a coder kavrel is compared with
  // Writes the packed form of `input` into `output` and returns its size.
  // Throws when the coder fails or its output does not fit.
  std::function<std::size_t(inputbytes input, outputbytes output)> compress;
  // Restores from `packed` the `originalsize` bytes an archive would record
  // beside it, into `output` (at least one byte larger, so that a decoder
  // writing too much shows), and returns the number of bytes written.
  // Throws when the coder reports an error.
  std::function<std::size_t(inputbytes packed, std::size_t originalsize, outputbytes output)> decompress;
};

// The room every coder gets for the packed form of `originalsize` bytes:
// more than any of them needs, even for data that does not compress.
std::size_t packedcapacity(std::size_t originalsize);

// The text coder, the whole engine with the option words' flags, then the
// reference coders.
std::vector<codec> benchmarkcodecs();
