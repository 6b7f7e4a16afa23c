// libFuzzer target: the text decoder over any stream and original size.
#include "fuzz/enginebodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::decodeanytext(data, size));
}
