// The benchmark's tables: one row a coder and file, and kavrel's coders
// against the reference coders over the whole set.
#pragma once

#include <string>
#include <vector>

#include "bench/codecs.h"
#include "bench/measurement.h"

void printheader(const char* first);
void printrow(const std::string& file, const std::string& coder, const measurement& m);

// For each of kavrel's coders against each reference coder in `coders`
// (`totals` in the same order): the ratios kavrel / reference of packed
// size, encoding and decoding speed, and encoding and decoding memory.
void printratios(const std::vector<codec>& coders, const std::vector<measurement>& totals);
