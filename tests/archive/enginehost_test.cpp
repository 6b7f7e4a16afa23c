#include <gtest/gtest.h>

#include "support/recordinghost.h"

TEST(EngineHost, BraceListsReachTheInstalledHost) {
  recordinghost recorder;
  installhost(recorder);
  host().showstatus(hostpoint::indexcount, {3, 10});
  host().showmessage(hostpoint::inputopenerror, {"a b.txt"});
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].numbers, (std::vector<std::int64_t>{3, 10}));
  EXPECT_EQ(recorder.calls[1].texts, (std::vector<std::string>{"a b.txt"}));
  EXPECT_EQ(recorder.messages(hostpoint::inputopenerror), 1);
}

TEST(EngineHost, PercentTruncatesAndSurvivesZeroTotal) {
  EXPECT_EQ(hostpercent(0, 0), 0);
  EXPECT_EQ(hostpercent(1, 3), 33);
  EXPECT_EQ(hostpercent(2, 3), 66);
  EXPECT_EQ(hostpercent(7, 7), 100);
}
