// The coders the benchmark compares, each as one column: a name and a pair
// of whole-buffer functions. Adding a column is adding one entry.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

struct codec {
  std::string name;
  std::function<bytes(const bytes& input)> compress;
  // `originalsize` is what an archive would record beside the data.
  std::function<bytes(const bytes& packed, std::size_t originalsize)> decompress;
};

// The text coder, the whole engine with the option words' flags, then the
// reference coders.
std::vector<codec> benchmarkcodecs();
