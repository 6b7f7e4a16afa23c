/*
 * Builds the texts of the create summary. formatsize turns a byte count into megabytes with two
 * decimals cut off, and summarytext fills one of two printf layouts with that size and the other
 * values.
 */
#include "archive/summary.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

std::string formatsize(std::uint32_t bytes) {
  // 10486 is 1/100 of a megabyte rounded up, so hundredths stay below 100.
  char text[32];
  // For 2621440 bytes the shift gives 2 whole megabytes and leaves 524288; 524288 / 10486 is 49,
  // so the text is "2.49 mb".
  std::snprintf(text, sizeof text, "%" PRIu32 ".%02" PRIu32 " mb", bytes >> 20, (bytes & 0xFFFFF) / 10486);
  return text;
}

std::string summarytext(const summaryvalues& values, summarylayout layout) {
  const char* format =
      layout == summarylayout::console
          ? "\n\nArchive: %s\nFiles : %5" PRId32 "  Folders : %5" PRId32 "\nTotalFilesize %" PRId64
            "\nArchive Size %s (%" PRId64 " bytes)\nTime taken %3.2f seconds\n"
          : "Archive: %s\r\nFiles : %5" PRId32 "  Folders : %5" PRId32 "\tTotalFilesize %" PRId64
            "\tArchive Size %s (%" PRId64 " bytes)\tTime taken %3.2f seconds\t";
  auto print = [&](char* buffer, std::size_t size) {
    return std::snprintf(buffer, size, format, values.archivename.c_str(),
                         static_cast<std::int32_t>(values.files), static_cast<std::int32_t>(values.folders),
                         static_cast<std::int64_t>(values.totalsize), formatsize(values.compressedsize).c_str(),
                         static_cast<std::int64_t>(values.compressedsize), values.milliseconds / 1000.0);
  };
  // The first call gets no buffer and only returns the length; the second call writes the text
  // plus its terminating null into a buffer of exactly that size.
  int length = print(nullptr, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  print(buffer.data(), buffer.size());
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}
