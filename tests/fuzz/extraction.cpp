// libFuzzer target: both extraction roads over any archive, inside a temporary folder.
#include "fuzz/containerbodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::extractanyarchive(data, size));
}
