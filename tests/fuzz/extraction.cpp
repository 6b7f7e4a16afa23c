// libFuzzer target: the "-d" extraction road over any binary archive, inside a sandbox.
#include "fuzz/containerbodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::extractanyarchive(data, size));
}
