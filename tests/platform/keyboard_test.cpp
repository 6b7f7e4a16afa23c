// Key and word reads from a standard input that is not a terminal (the
// terminal itself is tested through kavrelc in tests/console).
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"

namespace {

// Feeds `input` to standard input for its lifetime through a pipe whose
// writing end is closed, so reads end at the input's end.
class stdinfeed {
 public:
  explicit stdinfeed(const std::string& input) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~stdinfeed() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace

TEST(Keyboard, ReadsOneByteAtATimeAndEndOfInputIsNoKey) {
  stdinfeed feed("1x");
  EXPECT_FALSE(stdinisterminal());
  EXPECT_EQ(readkey(), '1');
  EXPECT_EQ(readkey(), 'x');
  EXPECT_EQ(readkey(), nokey);
  EXPECT_EQ(readkey(), nokey);
}

TEST(Keyboard, ReadsWordsKeepingAtMostTheLimit) {
  stdinfeed feed("  abcdefghijklmnop\nsecret rest");
  EXPECT_EQ(readword(12), "abcdefghijkl");
  EXPECT_EQ(readword(12), "secret");
  EXPECT_EQ(readword(12), "rest");
  EXPECT_EQ(readword(12), "");
}

TEST(Keyboard, KeyWaitReadsNothingFromInputThatIsNotATerminal) {
  stdinfeed feed("beta\n");
  waitforkey();
  waitforkey();
  EXPECT_EQ(readword(12), "beta");
}
