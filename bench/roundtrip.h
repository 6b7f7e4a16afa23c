// Times a coder's encoding and decoding of one file and checks every run.
#pragma once

#include <string>

#include "bench/codecs.h"

struct timedroundtrip {
  bytes packed;  // the coder's output, proven to restore the input
  double encodeseconds = 0, decodeseconds = 0;  // the fastest run of each
};

// Encodes `input`, then decodes the result, each repeatedly until `seconds`
// have passed (at least twice). Every encoding must give the same bytes and
// every decoding must restore `input`; throws naming `name` otherwise.
timedroundtrip timeroundtrip(const codec& coder, const bytes& input, double seconds, const std::string& name);
