// English-like text for the benchmark's workloads, made from the project's
// seeded generator: the same size and seed give the same bytes everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/generateddata.h"

// `size` bytes of prose: sentences of words from a lexicon of 16384 (the
// common words first, then made-up words of a few syllables) drawn by
// Zipf's law, three in four from a short list of followers of the word
// before, as phrases recur in real text; capitals, numbers and
// punctuation; lines wrapped near 72 characters with CR LF, and blank lines
// between paragraphs. zlib and the text coder pack it about as tightly and
// as fast as they pack English books, which the generator's plain prose,
// with its 96 words, does not.
generated::bytes englishtext(std::size_t size, std::uint32_t seed);
