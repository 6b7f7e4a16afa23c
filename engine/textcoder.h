// The text coder: LZSS over a 4096-byte ring with adaptive arithmetic coding.
// It codes a whole file as the rest of a packed stream, with no length and no
// end mark, and is never XORed with the content key. Choosing when it runs and
// accounting for the flag byte in front of it is the drivers' business. Each
// coding starts from the same state, so its bytes depend on its input alone.
#pragma once

#include <array>
#include <cstdint>

#include "engine/bytestreams.h"
#include "engine/codinghost.h"
#include "engine/status.h"

// Codes `input` from where it stands to its end into `output` and returns
// the number of bytes written (textbytesout). Each time that count reaches a
// multiple of 1024 the host sees codingpoint::textoutput with the input
// position, `packsize` and the count. The output is left for the caller to
// finish.
std::uint32_t textencode(sourcereader& input, sinkwriter& output, std::uint32_t packsize, codinghost& host);

// Restores `originalsize` bytes from `input` into `output`, never more
// whatever the stream holds: a damaged stream yields wrong bytes. Reads at
// most two bytes beyond what the encoder wrote (none when `originalsize` is
// 0). After each symbol whose restored count is a multiple of 4096 the host
// sees codingpoint::textrestore with the count and the size.
// Result: ok; corruptdata when the stream ended more than two bytes before
// the decoder was done (it stops there, the output short); readfailed when
// reading failed. The output is left for the caller to finish.
status textdecode(sourcereader& input, sinkwriter& output, std::uint32_t originalsize, codinghost& host);

// The fixed position model: code position p (0..4095) owns the interval from
// positiontotals[p + 1] to positiontotals[p]; near positions weigh most.
inline constexpr int textringsize = 4096;
constexpr std::array<std::uint32_t, textringsize + 1> makepositiontotals() {
  std::array<std::uint32_t, textringsize + 1> totals{};
  for (int i = textringsize; i >= 1; --i)
    totals[i - 1] = totals[i] + 10000 / static_cast<std::uint32_t>(i + 200);
  return totals;
}
inline constexpr std::array<std::uint32_t, textringsize + 1> positiontotals = makepositiontotals();
