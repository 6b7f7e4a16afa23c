// libFuzzer target: the XML header reader over any text.
#include "fuzz/containerbodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::verdict(fuzzing::readanyxmlheader(data, size));
}
