/*
 * Checks formatsize, which shows a byte count in megabytes with the hundredths cut off. Also
 * checks summarytext, which lays the same values out for the console, or with CRLF and tab
 * separators under summarylayout::window.
 */
#include <gtest/gtest.h>

#include "archive/summary.h"

TEST(FormatSize, CutsHundredthsOff) {
  // Hundredths are cut, not rounded: 10485 bytes is 0.0099 mb and shows 0.00, 10486 reaches 0.01,
  // and 1048575 shows 0.99.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0.00 mb"},       {10485, "0.00 mb"},      {10486, "0.01 mb"},    {1048575, "0.99 mb"},
      {1048576, "1.00 mb"}, {1572864, "1.49 mb"},    {0xFFFFFFFF, "4095.99 mb"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(formatsize(bytes), text) << bytes;
}

TEST(SummaryText, MatchesTheConsoleAndTheWindowLayouts) {
  summaryvalues values{"arc.kvz", 3, 1, 15, 1572864, 1234};
  EXPECT_EQ(summarytext(values),
            "\n\nArchive: arc.kvz\nFiles :     3  Folders :     1\nTotalFilesize 15\n"
            "Archive Size 1.49 mb (1572864 bytes)\nTime taken 1.23 seconds\n");
  summaryvalues two{"C:\\a.kvz", 2, 0, 2000, 600, 50};
  EXPECT_EQ(summarytext(two, summarylayout::window),
            "Archive: C:\\a.kvz\r\nFiles :     2  Folders :     0\tTotalFilesize 2000\t"
            "Archive Size 0.00 mb (600 bytes)\tTime taken 0.05 seconds\t");
}
