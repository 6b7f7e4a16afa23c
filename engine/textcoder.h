// The text coder: LZSS over a 4096-byte ring with adaptive arithmetic coding.
// It codes a whole file as the rest of a packed stream, with no length and no
// end mark, and is never XORed with the content key.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/status.h"

// Codes `input` from its current position to its end into `output`.
// Returns the number of bytes written (textbytesout).
std::uint32_t textencode(std::FILE* input, std::FILE* output);

// Restores exactly `originalsize` bytes from `input` into `output`, whatever
// the stream holds; a damaged stream still yields that many bytes.
status textdecode(std::FILE* input, std::FILE* output, std::uint32_t originalsize);
