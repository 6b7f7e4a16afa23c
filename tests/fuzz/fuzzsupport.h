// What the fuzz bodies share: a host that stays silent and answers every
// question the same way, and streams over memory. A body returns "" when the
// input was handled soundly, else what went wrong; the libFuzzer programs
// abort on it and the corpus tests report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/enginehost.h"
#include "support/silenthost.h"

namespace fuzzing {

inline constexpr std::string_view passphrase = "fuzz";

inline void installquiethost() {
  static silenthost silent(overwriteanswer::Yes, std::string(passphrase));
  installhost(silent);
}

// A read-only stream over bytes the caller keeps alive (an empty one too).
inline std::FILE* readingstream(const std::uint8_t* data, std::size_t size) {
  static std::uint8_t none = 0;
  return fmemopen(size == 0 ? &none : const_cast<std::uint8_t*>(data), size, "rb");
}

// A stream that collects everything written to it.
class collectingstream {
 public:
  collectingstream() { file_ = open_memstream(&buffer_, &length_); }
  ~collectingstream() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }
  collectingstream(const collectingstream&) = delete;
  collectingstream& operator=(const collectingstream&) = delete;

  std::FILE* file() const { return file_; }
  std::vector<std::uint8_t> contents() {
    std::fflush(file_);
    auto* start = reinterpret_cast<const std::uint8_t*>(buffer_);
    return std::vector<std::uint8_t>(start, start + length_);
  }

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t length_ = 0;
};

inline std::uint32_t bigendian(const std::uint8_t* data, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | data[i];
  return value;
}

// What a libFuzzer program does with a body's verdict: a problem aborts, so
// that libFuzzer keeps the input.
inline int verdict(const std::string& problem) {
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace fuzzing
