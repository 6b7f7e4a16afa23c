// The shell's "open": the other platform's splitting of a parameter string,
// the quoting that survives it, and a detached start with no shell between.
#include <gtest/gtest.h>

#include "shellext/shellexecute.h"
#include "shellhost.h"

namespace {

using arguments = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheRuntimeRules) {
  struct testcase {
    const char* parameters;
    arguments expected;
  };
  for (const testcase& c : std::initializer_list<testcase>{
           {"", {}},
           {"   \t ", {}},
           {"a b\tc", {"a", "b", "c"}},
           {"  lead  trail  ", {"lead", "trail"}},
           {"\"a b\" c", {"a b", "c"}},
           {"x\"a b\"y", {"xa by"}},       // quotes toggle inside an argument
           {"\"\"", {""}},                  // a quoted empty text is an argument
           {"a \"\" b", {"a", "", "b"}},
           {"\"open", {"open"}},            // quoting left open ends with the text
           {"\"p\".xml\"", {"p.xml"}},     // the ".ba" header form
           {"a\\b\\\\c", {"a\\b\\\\c"}},  // backslashes not before a quote are literal
           {"a\\", {"a\\"}},
           {"\\\"x", {"\"x"}},              // 1 backslash: a literal quote
           {"\\\\\"x y\"", {"\\x y"}},      // 2 backslashes: one, and the quote acts
           {"\\\\\\\"x", {"\\\"x"}},        // 3: one backslash and a literal quote
           {"\"a\\\\\" b", {"a\\", "b"}},  // a trailing backslash doubled before the closing quote
       })
    EXPECT_EQ(splitcommandline(c.parameters), c.expected) << c.parameters;
}

TEST(QuotedArgument, ComesBackWholeAndLeavesOrdinaryPathsAlone) {
  EXPECT_EQ(quotedargument("/home/u/notes.txt"), "\"/home/u/notes.txt\"");
  EXPECT_EQ(quotedargument("/home/u/a b\\c"), "\"/home/u/a b\\c\"");
  EXPECT_EQ(quotedargument("/tmp/dir\\"), "\"/tmp/dir\\\\\"");
  EXPECT_EQ(quotedargument("say \"hi\""), "\"say \\\"hi\\\"\"");
  for (std::string path : {"", "plain", "a b", "dir\\", "dir\\\\", "\"", "\\\"", "a\\\\\"b\\", "\t\"\\ \\",
                           "one\"two\"three", "ends\\\"", "\\\\server\\share"})
    EXPECT_EQ(splitcommandline(quotedargument(path) + " " + quotedargument(path)), (arguments{path, path})) << path;
}

TEST(FindProgram, SearchesThePathForAnExecutableFile) {
  standinprogram kavrel;
  std::string found = findprogram("kavrel");
  EXPECT_TRUE(found.ends_with("/bin/kavrel")) << found;
  EXPECT_EQ(findprogram(found), found);
  EXPECT_EQ(findprogram("kavrel-not-there"), "");
  EXPECT_EQ(findprogram(""), "");
  // Empty and missing folders on the path are passed over.
  std::string standin = found.substr(0, found.size() - std::string("/kavrel").size());
  setenv("PATH", ("/no-such-folder::" + standin + ":").c_str(), 1);
  EXPECT_EQ(findprogram("kavrel"), found);
  kavrel.remove();
  EXPECT_EQ(findprogram("kavrel"), "");
}

TEST(ShellExecute, StartsTheProgramDetachedWithTheSplitArguments) {
  standinprogram kavrel;
  EXPECT_GT(ShellExecuteA(nullptr, "open", "kavrel", "-v -de \"/tmp/a b.ba\".xml\"", nullptr, SW_SHOW), 32);
  EXPECT_TRUE(nochildleft());
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"-v", "-de", "/tmp/a b.ba.xml"}}));
}

TEST(ShellExecute, NoShellReadsTheParameters) {
  standinprogram kavrel;
  tempfolder scratch;
  std::string marker = scratch / "made";
  std::string parameters = "$(touch " + marker + ") ';' `touch " + marker + "` \"*\"";
  EXPECT_GT(ShellExecuteA(nullptr, "open", "kavrel", parameters.c_str(), nullptr, SW_SHOW), 32);
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"$(touch", marker + ")", "';'", "`touch", marker + "`", "*"}}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ShellExecute, RefusesWithoutStartingAnything) {
  standinprogram kavrel;
  EXPECT_EQ(ShellExecuteA(nullptr, "edit", "kavrel", "x", nullptr, SW_SHOW), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "kavrel-not-there", "x", nullptr, SW_SHOW), SE_ERR_FNF);
  kavrel.remove();
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "kavrel", "x", nullptr, SW_SHOW), SE_ERR_FNF);
  EXPECT_TRUE(kavrel.starts(0).empty());
  EXPECT_TRUE(nochildleft());
}

}  // namespace

namespace {

// What the system would refuse to pass to a new program is refused before
// any process is made, and ShellExecuteA says why.
TEST(ShellExecute, ArgumentsBeyondTheSystemsLimitsAreRefusedBeforeAnyStart) {
  constexpr std::size_t longest = 128 * 1024 - 1;  // and its terminator
  std::vector<std::string> many{"kavrel"};
  while (many.size() < 30000) many.push_back(std::string(100, 'p'));
  struct limitcase {
    std::vector<std::string> arguments;
    bool passed;
  } cases[] = {
      {{"kavrel", "-d", "/a.kvz"}, true},
      {{"kavrel", std::string(longest, 'x')}, true},
      {{"kavrel", std::string(longest + 1, 'x')}, false},
      {many, false},
  };
  for (const limitcase& c : cases)
    EXPECT_EQ(withinargumentlimits(c.arguments), c.passed) << c.arguments.size() << " " << c.arguments.back().size();
  standinprogram kavrel;
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "kavrel", ("\"" + std::string(longest + 1, 'x') + "\"").c_str(), nullptr,
                          SW_SHOW),
            SE_ERR_BADLENGTH);
  EXPECT_TRUE(kavrel.starts(0).empty());
  EXPECT_TRUE(nochildleft());
}

}  // namespace
