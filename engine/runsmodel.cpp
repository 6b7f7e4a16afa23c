// The runs model: a sub-model of `modelled` that codes a block as runs of
// equal bytes with their literals, and may carry a run on past the block.
// Not built yet: it codes no block, and its decoder refuses the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

std::uint32_t kavrel::runsmodel(std::uint32_t) { return notapplicable; }

status dekavrel::runsmodel() { return status::corrupt; }
