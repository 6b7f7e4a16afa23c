// The alphabet model and the Huffman code of the window's byte counts.
// Not built yet: the model codes no block, the Huffman code is not built, and
// the decoder refuses the stream.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

void kavrel::buildhuffman() {}

std::uint32_t kavrel::alphabetmodel(std::uint32_t) { return notapplicable; }

status dekavrel::alphabetmodel() { return status::corrupt; }
