// The texts of a create run's summary: the archive's size as both programs
// show it, and kavrelc's summary.
#pragma once

#include <cstdint>
#include <string>

// Megabytes with two decimals cut off, not rounded: "1.49 mb" for 1572864.
std::string formatsize(std::uint32_t bytes);

struct summaryvalues {
  std::string archivename;
  std::uint32_t files = 0;
  std::uint32_t folders = 0;
  std::uint64_t totalsize = 0;
  std::uint32_t compressedsize = 0;
  std::int64_t milliseconds = 0;
};

// kavrelc prints the summary in lines; the dialog program's log takes it as
// one line of fields separated by tabs.
enum class summarylayout { console, window };

std::string summarytext(const summaryvalues& values, summarylayout layout = summarylayout::console);
