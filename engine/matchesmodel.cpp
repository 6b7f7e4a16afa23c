// The matches model and its match finder: a sub-model of `modelled` that
// codes a block as matches into the window and Huffman-coded literals.
// Not built yet: it finds and codes nothing, and its decoder refuses the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

void kavrel::findmatches() {}

std::uint32_t kavrel::matchesmodel(std::uint32_t) { return notapplicable; }

status dekavrel::matchesmodel() { return status::corrupt; }
