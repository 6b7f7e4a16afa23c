/*
 * Checks the host interface through a recording host: calls made on an enginehost reference reach
 * the recorder with their numbers and texts. hostpercent truncates and gives 0 for a zero total.
 * The value readers give an empty text or 0 when the index is past the end or the value is of the
 * other kind.
 */
#include <gtest/gtest.h>

#include "support/recordinghost.h"

TEST(EngineHost, BraceListsReachTheHost) {
  recordinghost recorder;
  // The calls below go through the base reference, the way any caller of the interface would make
  // them.
  enginehost& host = recorder;
  host.showstatus(hostpoint::indexcount, {3, 10});
  host.showmessage(hostpoint::inputopenerror, {"a b.txt"});
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].numbers, (std::vector<std::int64_t>{3, 10}));
  EXPECT_EQ(recorder.calls[1].texts, (std::vector<std::string>{"a b.txt"}));
  EXPECT_EQ(recorder.messages(hostpoint::inputopenerror), 1);
}

TEST(EngineHost, PercentTruncatesAndSurvivesZeroTotal) {
  EXPECT_EQ(hostpercent(0, 0), 0);
  // 1 * 100 / 3 is 33.3 and 2 * 100 / 3 is 66.6; both are truncated, so the second gives 66 rather
  // than 67.
  EXPECT_EQ(hostpercent(1, 3), 33);
  EXPECT_EQ(hostpercent(2, 3), 66);
  EXPECT_EQ(hostpercent(7, 7), 100);
}

TEST(EngineHost, ValuesReadMissingOrOfTheOtherKindAsEmptyOrZero) {
  const hostvalue values[] = {"name", std::int64_t{5000000000}, std::uint32_t{0xffffffff}};
  hostvalues given(values);
  EXPECT_EQ(textat(given, 0), "name");
  EXPECT_EQ(textat(given, 1), "") << "a number where a text is read";
  EXPECT_EQ(textat(given, 3), "") << "past the last value";
  EXPECT_EQ(numberat(given, 0), 0) << "a text where a number is read";
  EXPECT_EQ(numberat(given, 1), 5000000000);
  EXPECT_EQ(numberat(given, 3), 0);
  // 5000000000 minus 2^32 leaves 705032704, the value kept in the low 32 bits.
  EXPECT_EQ(number32at(given, 1), 705032704) << "the low 32 bits";
  // 0xffffffff read as a signed 32-bit number is -1.
  EXPECT_EQ(number32at(given, 2), -1) << "all bits set";
  EXPECT_EQ(number32at({}, 0), 0);
}
