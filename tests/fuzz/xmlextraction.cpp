// libFuzzer target: the "-de" extraction road over any XML header and data file, inside a sandbox.
#include "fuzz/containerbodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::extractanyxmlarchive(data, size));
}
