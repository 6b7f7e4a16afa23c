// libFuzzer target: compress any file with any flags, twice, and restore it.
#include "fuzz/enginebodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::roundtrip(data, size));
}
