// kavrelc on a terminal: the key wait after an information block reads one
// key without echo and puts the terminal back afterwards, also when it is
// interrupted by Ctrl-C. Off a terminal a key wait reads nothing.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"

namespace {

bool echoing(int terminal) {
  termios settings{};
  tcgetattr(terminal, &settings);
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0;
}

// Starts `kavrelc -v -d arc.kvz` on a new terminal and returns once it waits
// for its key (the terminal no longer echoes).
pid_t startlisting(const tempfolder& folder, int& terminal) {
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return child;
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    execl(KAVREL_KAVRELC, "kavrelc", "-v", "-d", "arc.kvz", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Drain what it prints while waiting for the key read to begin.
  char buffer[4096];
  for (int tries = 0; tries < 5000 && echoing(terminal); ++tries) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(terminal, &ready);
    timeval pause{0, 1000};
    if (select(terminal + 1, &ready, nullptr, nullptr, &pause) > 0 && read(terminal, buffer, sizeof buffer) <= 0)
      break;
  }
  return child;
}

}  // namespace

class TerminalWait : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("a.txt", "a");
    kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "a.txt"});
    ASSERT_EQ(created.status, 0) << created.output;
  }
  tempfolder folder;
};

TEST_F(TerminalWait, KeyIsReadWithoutEchoAndTheTerminalRestored) {
  int terminal = -1;
  pid_t child = startlisting(folder, terminal);
  if (child < 0) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_FALSE(echoing(terminal));
  ASSERT_EQ(write(terminal, "k", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(echoing(terminal));
  close(terminal);
}

TEST_F(TerminalWait, CtrlCRestoresTheTerminalAndEndsWithStatusOne) {
  int terminal = -1;
  pid_t child = startlisting(folder, terminal);
  if (child < 0) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_FALSE(echoing(terminal));
  ASSERT_EQ(write(terminal, "\x03", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_TRUE(echoing(terminal));
  close(terminal);
}

// A script's input belongs to the script: the key waits after a summary and
// an information block take none of it.
TEST(ScriptedRuns, KeyWaitsLeaveTheScriptsInputAlone) {
  tempfolder folder;
  folder.write("alpha/a.txt", "a");
  folder.write("beta/b.txt", "b");
  std::string command = "cd " + shellquoted(folder.path().string()) + " && printf 'alpha\\nbeta\\n' | " +
                        "while read d; do " + shellquoted(KAVREL_KAVRELC) + " -nc \"$d.kvz\" \"$d\" >/dev/null; " +
                        shellquoted(KAVREL_KAVRELC) + " -v -d \"$d.kvz\" >/dev/null; done";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "alpha.kvz"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "beta.kvz"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "eta.kvz"));
}
