// libFuzzer target: the decompressor over any packed stream, flags, window and size.
#include "fuzz/enginebodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::decodeanystream(data, size));
}
