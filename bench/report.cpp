// Formats the benchmark's results as plain text tables.
#include "bench/report.h"

#include <cstdio>

namespace {

// Decimal megabytes per second. A time of zero or less gives 0 instead of a division by zero, so
// the column shows 0.00. For example, 2,000,000 bytes in 0.5 s give 4.
double megabytespersecond(std::size_t size, double seconds) {
  return seconds > 0 ? static_cast<double>(size) / 1e6 / seconds : 0;
}

// -1 when there is nothing to divide by.
double quotient(double numerator, double denominator) { return denominator > 0 ? numerator / denominator : -1; }
// Sizes and KiB counts go through the double overload, so a zero reference, such as a reference
// that used 0 KiB, also yields -1 and prints as "-".
double quotient(std::size_t numerator, std::size_t denominator) {
  return quotient(static_cast<double>(numerator), static_cast<double>(denominator));
}

// Three significant digits, whole numbers from 100 on, "-" where the
// reference measured nothing to divide by.
std::string ratiotext(double ratio) {
  // A negative ratio only arises from quotient's -1, because real ratios of sizes, times and
  // memory are never negative.
  if (ratio < 0) return "-";
  char text[32];
  // "%.3g" alone would print 1234.4 as "1.23e+03", so large ratios switch to whole numbers: 0.4567
  // prints "0.457", 12.345 prints "12.3" and 1234.4 prints "1234".
  std::snprintf(text, sizeof text, ratio >= 100 ? "%.0f" : "%.3g", ratio);
  return text;
}

}  // namespace

void printheader(const char* first) {
  std::printf("%-14s %-11s %9s %9s %8s %6s %10s %10s %8s %8s\n", first, "coder", "size", "packed", "ratio", "bpc",
              "enc MB/s", "dec MB/s", "enc KiB", "dec KiB");
}

void printrow(const std::string& file, const std::string& coder, const measurement& m) {
  double original = static_cast<double>(m.original), packed = static_cast<double>(m.packed);
  // The ratio column is packed as a percent of original, and bpc is packed bits per original byte.
  // For example, 1000 bytes packed to 250 give 25.00% and 2.000. An empty original prints 0 for
  // both. Both speeds divide the original size, not the packed size.
  std::printf("%-14s %-11s %9zu %9zu %7.2f%% %6.3f %10.2f %10.2f %8zu %8zu\n", file.c_str(), coder.c_str(),
              m.original, m.packed, m.original ? 100.0 * packed / original : 0, m.original ? 8.0 * packed / original : 0,
              megabytespersecond(m.original, m.encodeseconds), megabytespersecond(m.original, m.decodeseconds),
              m.encodekib, m.decodekib);
}

void printratios(const std::vector<codec>& coders, const std::vector<measurement>& totals) {
  std::printf("kavrel / reference over all files (size, memory: below 1 is smaller; speed: above 1 is faster)\n");
  std::printf("%-11s %-10s %8s %10s %10s %10s %10s\n", "coder", "reference", "size", "enc speed", "dec speed",
              "enc memory", "dec memory");
  // Only pairs of a non-reference coder (k) and a reference coder (r) print. With no reference
  // coder, only the two header lines appear. `totals[k]` relies on `totals` being indexed like
  // `coders`.
  for (std::size_t k = 0; k < coders.size(); ++k) {
    if (coders[k].reference) continue;
    for (std::size_t r = 0; r < coders.size(); ++r) {
      if (!coders[r].reference) continue;
      const measurement &ours = totals[k], &theirs = totals[r];
      // Over the same bytes, the speed ratio is the inverse ratio of the times.
      std::printf("%-11s %-10s %8s %10s %10s %10s %10s\n", coders[k].name.c_str(), coders[r].name.c_str(),
                  ratiotext(quotient(ours.packed, theirs.packed)).c_str(),
                  ratiotext(quotient(theirs.encodeseconds, ours.encodeseconds)).c_str(),
                  ratiotext(quotient(theirs.decodeseconds, ours.decodeseconds)).c_str(),
                  ratiotext(quotient(ours.encodekib, theirs.encodekib)).c_str(),
                  ratiotext(quotient(ours.decodekib, theirs.decodekib)).c_str());
    }
  }
}
