// The grid probe and its pruned bytes. Not built yet: it codes no block, and
// its decoder refuses the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

std::uint32_t kavrel::gridprobe(std::uint32_t) { return notapplicable; }

status dekavrel::gridprobe() { return status::corrupt; }
