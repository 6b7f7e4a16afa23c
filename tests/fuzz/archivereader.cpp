// libFuzzer target: the binary archive reader over any file.
#include "fuzz/containerbodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::readanyarchive(data, size));
}
