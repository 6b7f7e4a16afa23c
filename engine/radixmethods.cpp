// The radix methods: a block re-coded as one large mixed-radix number of
// five-bit or ten-bit groups. Not built yet: they code no block, and
// their decoders refuse the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

std::uint32_t kavrel::fivebitradix(std::uint32_t) { return notapplicable; }

std::uint32_t kavrel::tenbitradix(std::uint32_t) { return notapplicable; }

status dekavrel::fivebitradix() { return status::corrupt; }

status dekavrel::tenbitradix() { return status::corrupt; }
