// Peak memory of one coding, measured in a fresh process of this program
// (the probe), the same way for every coder.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "bench/codecs.h"

enum class codingway { encode, decode };

// The first argument that starts this program as a probe instead of a run.
inline constexpr std::string_view memoryprobeargument = "--memory-probe";

// Codes `input` once with `coder` in a probe and returns how many KiB of
// memory the coding made resident beyond what the probe held before (the
// input and the output room). For decoding, `input` is the packed form of
// `originalsize` bytes. Throws when the probe fails or writes another size
// than `expectedsize`.
std::size_t peakmemorykib(const codec& coder, codingway way, inputbytes input, std::size_t originalsize,
                          std::size_t expectedsize);

// The probe's side: `arguments` follow memoryprobeargument. Reads the input
// from standard input, codes it and writes "KiB written" to standard output.
// Returns the exit status; throws on bad arguments or when the coder fails.
int runmemoryprobe(const std::vector<codec>& coders, const std::vector<std::string_view>& arguments);
