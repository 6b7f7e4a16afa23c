// The alphabet model. Not built yet: it codes no block, and its decoder
// refuses the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

std::uint32_t kavrel::alphabetmodel(std::uint32_t) { return notapplicable; }

status dekavrel::alphabetmodel() { return status::corrupt; }
