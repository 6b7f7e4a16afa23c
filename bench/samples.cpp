// Reads the benchmark's sample files whole into memory.
#include "bench/samples.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Binary mode keeps every byte as stored, and istreambuf_iterator reads to the end. An empty file
// gives empty content.
bytes readfile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

void addsamples(const std::filesystem::path& path, std::vector<sample>& samples) {
  // Only the folder's direct entries are read, not its subfolders. Sorting full paths within one
  // folder gives name order.
  if (std::filesystem::is_directory(path)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // Only the file name is kept, so two folders holding the same names add samples with duplicate
    // names.
    for (const auto& file : files) samples.push_back({file.filename().string(), readfile(file)});
  } else {
    samples.push_back({path.filename().string(), readfile(path)});
  }
}

std::vector<sample> defaultsamples() {
  std::vector<sample> samples;
  addsamples(KAVREL_CORPUS_DIR, samples);
  return samples;
}

void whiten(std::vector<sample>& samples) {
  for (sample& file : samples)
    for (std::size_t i = 0; i < file.content.size(); ++i)
      file.content[i] ^= static_cast<unsigned char>((i / 512) * 151 + 7);
}
