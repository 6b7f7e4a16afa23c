// kavrelc on a terminal, in pipes, and with its streams split between the
// two as redirections and pipelines split them: results on standard output,
// everything a person reads on standard error, progress only on a terminal
// and cleared before the line that follows it, questions where they are
// seen, and key waits only when someone is there to press a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/kavrelcrun.h"
#include "console/terminalrun.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// The lines a terminal shows for `text`: "\r" goes back to the start of the
// line and what follows overwrites it; trailing blanks are not seen.
std::vector<std::string> screen(std::string_view text) {
  std::vector<std::string> lines{""};
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// A folder notes with three files, two of them in a sub-folder, big enough
// that storing and restoring them shows progress, archived stored as
// notes.kvz.
class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("notes/todo.txt", std::string(200000, 't'));
    folder.write("notes/2026/december.txt", std::string(150000, 'd'));
    folder.write("notes/2026/january.txt", "j");
    kavrelcresult created = runkavrelc(folder.path(), {"-nc", "notes.kvz", "notes"});
    ASSERT_EQ(created.status, 0) << created.output;
  }
  tempfolder folder;
};

const std::vector<std::string> extractedlines = {"Extracted\t: december.txt", "Extracted\t: january.txt",
                                                 "Extracted\t: todo.txt"};

}  // namespace

TEST_F(TerminalRun, KeyIsReadWithoutEchoAndTheTerminalRestored) {
  terminalkavrelc run(folder.path(), {"-v", "-d", "notes.kvz"}, {});
  ASSERT_TRUE(run.started());
  // The dots say a key is awaited; the entries come after it.
  ASSERT_TRUE(run.waitfor("\n\n...\r"));
  ASSERT_TRUE(run.waitforread());
  EXPECT_FALSE(run.echoing());
  EXPECT_NE(run.terminal.find("EOA pointer             :\t"), std::string::npos) << run.terminal;
  EXPECT_TRUE(run.terminal.ends_with("\n\n...\r")) << run.terminal;
  const std::size_t before = run.terminal.size();
  run.type("k");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(run.echoing());
  EXPECT_EQ(count(run.terminal, "Filename        : "), 3u);
  // The key is not echoed, and the dots are blanked before the entries.
  EXPECT_TRUE(run.terminal.substr(before).starts_with("   \rFilename        : december.txt\n")) << run.terminal;
}

TEST_F(TerminalRun, CtrlCRestoresTheTerminalAndEndsWithStatusOne) {
  terminalkavrelc run(folder.path(), {"-v", "-d", "notes.kvz"}, {});
  ASSERT_TRUE(run.waitforread());
  run.type("\x03");
  EXPECT_EQ(run.finish(), 1);
  EXPECT_TRUE(run.echoing());
}

// A key wait needs someone at a terminal: standard input to press the key
// and standard output to see what it waits after.
TEST_F(TerminalRun, SummaryWaitsForAKeyOnlyWhenInputAndOutputAreTerminals) {
  struct waitcase {
    const char* what;
    terminalstreams on;
    bool waits;
  };
  const waitcase cases[] = {
      {"all on the terminal", {true, true, true}, true},
      {"errors redirected", {true, true, false}, true},
      {"output redirected (> log)", {true, false, true}, false},
      {"output in a pipe", {true, false, false}, false},
      {"input from a pipe", {false, true, true}, false},
  };
  for (const waitcase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder.path() / "again.kvz");
    terminalkavrelc run(folder.path(), {"-nc", "again.kvz", "notes"}, c.on);
    ASSERT_TRUE(run.started());
    if (c.waits) {
      ASSERT_TRUE(run.waitfor("Time taken "));
      ASSERT_TRUE(run.waitforread());
      run.type(" ");
    }
    EXPECT_EQ(run.finish(), 0) << run.terminal << run.output << run.error;
    EXPECT_TRUE(fs::exists(folder.path() / "again.kvz"));
    // The summary is a result: on standard output, wherever that goes.
    const std::string& results = c.on.output ? run.terminal : run.output;
    EXPECT_NE(results.find("\n\nArchive: again.kvz\nFiles :     3  Folders :     2\n"), std::string::npos)
        << results;
    // Progress only where standard error is a terminal.
    EXPECT_EQ(count(run.terminal, "Searching... ") > 0, c.on.error);
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    EXPECT_EQ(run.error.find('\r'), std::string::npos);
  }
}

// kavrelc -v -d notes.kvz | grep Filename: the listing comes at once, in
// whole lines, one "Filename" line for each entry.
TEST_F(TerminalRun, ListingIntoAPipeHasWholeLinesAndNoWait) {
  terminalkavrelc run(folder.path(), {"-v", "-d", "notes.kvz"}, {true, false, true});
  EXPECT_EQ(run.finish(), 0);
  std::vector<std::string> lines = screen(run.output);
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("Filename"); }), 3);
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  EXPECT_TRUE(run.output.ends_with("\n\n"));
  EXPECT_EQ(run.terminal, "") << "no dots where no key is awaited";
}

// kavrelc -d notes.kvz > log: the question goes to the terminal, never into
// the log, and the answer is read from the terminal.
TEST_F(TerminalRun, QuestionReachesTheTerminalWhenOutputIsRedirected) {
  folder.write("notes/todo.txt", "changed");
  fs::remove_all(folder.path() / "notes" / "2026");
  terminalkavrelc run(folder.path(), {"-d", "notes.kvz"}, {true, false, true});
  ASSERT_TRUE(run.waitfor("Do you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no 4.no-to-all ]\n"));
  ASSERT_TRUE(run.waitforread());
  run.type("1");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(folder.read("notes/todo.txt") == std::string(200000, 't'));
  EXPECT_EQ(screen(run.output), extractedlines);
  EXPECT_EQ(run.output.find("overwrite"), std::string::npos);
  EXPECT_NE(run.terminal.find("File " + (folder / "notes/todo.txt") + " already exists.\n"), std::string::npos);
}

// A progress line never leaves its tail on the line that takes its place
// ("Extractedlete"), and the screen shows the results alone at the end.
TEST_F(TerminalRun, ProgressIsClearedBeforeEveryLineThatFollows) {
  fs::remove_all(folder.path() / "notes");
  terminalkavrelc run(folder.path(), {"-d", "notes.kvz"}, {});
  EXPECT_EQ(run.finish(), 0);
  EXPECT_NE(run.terminal.find(" % complete\r"), std::string::npos) << "progress shown on the terminal";
  EXPECT_EQ(screen(run.terminal), extractedlines) << run.terminal;

  terminalkavrelc created(folder.path(), {"-nc", "notes2.kvz", "notes"}, {});
  ASSERT_TRUE(created.waitforread());
  created.type("k");
  EXPECT_EQ(created.finish(), 0);
  std::vector<std::string> shown = screen(created.terminal);
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0], "notes2.kvz  totalsize 350001");
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_TRUE(shown[k].starts_with(folder.path().string())) << shown[k];
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 4, shown.begin() + 7),
            (std::vector<std::string>{"", "", "Archive: notes2.kvz"}));
}

// A passphrase may hold blanks; it is typed without echo, and the prompt's
// line is ended for it.
TEST_F(TerminalRun, PassphraseWithABlankIsReadWholeWithoutEcho) {
  kavrelcresult created = runkavrelc(folder.path(), {"-p:my pass", "guarded.kvz", "notes"});
  ASSERT_EQ(created.status, 0) << created.output;
  fs::remove_all(folder.path() / "notes");
  terminalkavrelc run(folder.path(), {"-d", "guarded.kvz"}, {});
  ASSERT_TRUE(run.waitfor("Enter Passphrase (max 12 chars) :"));
  ASSERT_TRUE(run.waitforread());
  run.type("my pass\n");
  EXPECT_EQ(run.finish(), 0) << run.terminal;
  EXPECT_TRUE(folder.read("notes/todo.txt") == std::string(200000, 't'));
  EXPECT_EQ(run.terminal.find("my pass"), std::string::npos) << "the passphrase is not echoed";
  EXPECT_NE(run.terminal.find("Enter Passphrase (max 12 chars) :\n"), std::string::npos) << run.terminal;

  // From a pipe, the same whole line.
  fs::remove_all(folder.path() / "notes");
  kavrelcresult piped = runkavrelc(folder.path(), {"-d", "guarded.kvz"}, "my pass\n");
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_TRUE(folder.read("notes/2026/december.txt") == std::string(150000, 'd'));
  fs::remove_all(folder.path() / "notes");
  kavrelcresult firstword = runkavrelc(folder.path(), {"-d", "guarded.kvz"}, "my\n");
  EXPECT_EQ(firstword.status, 1);
  EXPECT_NE(firstword.output.find("Wrong passphrase for "), std::string::npos) << firstword.output;
}

// In pipes: results on standard output, errors, warnings, skipped lines and
// questions on standard error, whole lines on both, each ended before exit.
TEST_F(TerminalRun, PipesGetResultsAndDiagnosticsApartInWholeLines) {
  folder.write("bad.kvz", "not an archive at all, but long enough to hold a header of fifty-nine bytes");
  struct pipecase {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string output;  // exactly, or "..." when only its lines are checked
    std::string error;
  };
  const pipecase cases[] = {
      {{"-d", "missing.kvz"}, "", 1, "", "Error reading from missing.kvz \n"},
      {{"-d", "bad.kvz"}, "", 1, "", "Invalid Archive Format\n"},
      {{"-nc", "-m:1", "x.kvz", "notes"}, "", 1, "", "Unknown option word -m:1\n"},
      {{"-d", "notes.kvz"},
       "34",
       0,
       "",
       "File " + (folder / "notes/2026/december.txt") +
           " already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no 4.no-to-all ]\n"
           "Skipped\t: december.txt (the file there is kept)\n"
           "File " + (folder / "notes/2026/january.txt") +
           " already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no 4.no-to-all ]\n"
           "Skipped\t: january.txt (the file there is kept)\n"
           "Skipped\t: todo.txt (the file there is kept)\n"},
      {{"-nc", "more.kvz", "notes", "missing"}, "", 1, "...", "Input [ missing ] does not exist; skipped\n"},
  };
  for (const pipecase& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    terminalkavrelc run(folder.path(), c.arguments, {false, false, false});
    run.type(c.input);
    run.endinput();
    EXPECT_EQ(run.finish(), c.status);
    if (c.output != "...") {
      EXPECT_EQ(run.output, c.output);
    }
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    EXPECT_TRUE(run.output.empty() || run.output.ends_with('\n'));
  }
  EXPECT_TRUE(fs::exists(folder.path() / "more.kvz"));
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
