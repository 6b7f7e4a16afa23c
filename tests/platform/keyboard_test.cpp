// Key and line reads from a standard input that is not a terminal (the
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
  EXPECT_EQ(readkey(), '1');
  EXPECT_EQ(readkey(), 'x');
  EXPECT_EQ(readkey(), nokey);
  EXPECT_EQ(readkey(), nokey);
}

// A passphrase may hold blanks: the whole line is the answer, its first 12
// bytes kept, and the next read begins on the next line.
TEST(Keyboard, ReadsWholeLinesKeepingAtMostTheLimit) {
  stdinfeed feed("abcdefghijklmnop\nmy pass\n  lead\n\nlast");
  EXPECT_EQ(readline(12), "abcdefghijkl");
  EXPECT_EQ(readline(12), "my pass");
  EXPECT_EQ(readline(12), "  lead");
  EXPECT_EQ(readline(12), "");
  EXPECT_EQ(readline(12), "last");
  EXPECT_EQ(readline(12), "");
  EXPECT_EQ(readkey(), nokey);
}

TEST(Keyboard, PipesAndFilesAreNoTerminal) {
  stdinfeed feed("beta\n");
  EXPECT_FALSE(terminalsession());
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(isterminal(file));
  std::fclose(file);
  EXPECT_FALSE(isterminal(nullptr));
  EXPECT_EQ(readline(12), "beta");
}
