// The files the benchmark runs on: named on the command line, or by default
// every file of the Canterbury corpus.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/codecs.h"

struct sample {
  std::string name;
  bytes content;
};

// Adds the file at `path`, or every regular file of the folder at `path` in
// name order. Throws when a file cannot be read.
void addsamples(const std::filesystem::path& path, std::vector<sample>& samples);

// Every file of the Canterbury corpus, texts and binaries, in name order.
std::vector<sample> defaultsamples();

// XORs every 512-byte stretch of each sample with a key of its own, so that
// the engine's pre-scan takes text for binary and its normal coding codes
// the files with the block coder and its window instead of the text coder.
void whiten(std::vector<sample>& samples);
