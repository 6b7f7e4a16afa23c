// Every call point through the GUI host: the texts, bars, captions and
// message boxes it shows on the progress window.
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "archive/enginehost.h"
#include "archive/progressfilter.h"
#include "console/consolehost.h"
#include "gui/guihost.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"
#include "guitesting.h"
#include "support/codingprogress.h"

namespace {

using callpoint = std::variant<codingpoint, hostpoint>;

// Bars and lines of the window after a call; -1 for a bar the call must
// leave at its starting position, an empty optional text for a line it
// must leave alone.
struct shown {
  int filebar = -1, stepbar = -1, totalbar = -1;
  // A null line or caption means the call must leave the text reset wrote.
  const char* fileline = nullptr;
  const char* countline = nullptr;
  const char* caption = nullptr;
};

constexpr int untouched = 7;  // where every bar starts, so a change shows

class GuiHostTest : public ProgressWindowTest {
 protected:
  guihost gui{session};

  void SetUp() override {
    ProgressWindowTest::SetUp();
    reset();
  }
  // A case can start the file bar at another value, such as 40, to check whether a small advance
  // leaves it there.
  void reset(int filebar = untouched) {
    window.ShowFileProgress(filebar);
    window.ShowStepProgress(untouched);
    window.ShowTotalProgress(untouched);
    window.PumpMessages();
    window.SetDlgItemText(905, "file line");
    window.SetDlgItemText(924, "count line");
    window.SetWindowText("caption");
  }
  // A negative bar or a null text in the wanted values stands for the value reset put there.
  void expect(const shown& want) {
    EXPECT_EQ(window.m_fileBar->value(), want.filebar < 0 ? untouched : want.filebar) << "file bar";
    EXPECT_EQ(window.m_stepBar->value(), want.stepbar < 0 ? untouched : want.stepbar) << "step bar";
    EXPECT_EQ(window.m_totalBar->value(), want.totalbar < 0 ? untouched : want.totalbar) << "total bar";
    EXPECT_EQ(window.GetDlgItemText(905), want.fileline ? want.fileline : "file line");
    EXPECT_EQ(window.GetDlgItemText(924), want.countline ? want.countline : "count line");
    EXPECT_EQ(window.GetWindowText(), want.caption ? want.caption : "caption");
  }
};

TEST_F(GuiHostTest, ProgressPointsMoveTheBarsByTheirThresholds) {
  struct Case {
    const char* name;
    callpoint point;
    std::uint64_t done, total;
    std::uint32_t extra;
    int filebarbefore;
    shown after;
  };
  const auto raw = static_cast<std::uint32_t>(decodername::runsmodel);
  const auto streamraw = static_cast<std::uint32_t>(decodername::streamraw);
  // Stored blocks set the file bar to done / total, so 65536 of 262144 gives 25. Entries done set
  // the total bar and caption with truncation, so 2 of 3 gives 66. Compressed bytes move the file
  // bar only 5 points past where it stands: 45 from 40 moves it and sets the step bar to extra,
  // while 44 leaves both. With a total of 0, only whole multiples of 8192 move the bar.
  const Case cases[] = {
      {"stored block", hostpoint::storeblock, 65536, 262144, 0, untouched, {25}},
      {"stored block of an empty file", hostpoint::storeblock, 0, 0, 0, untouched, {}},
      {"entry done: 1 of 3", hostpoint::entrydone, 1, 3, 0, untouched, {-1, -1, 33, nullptr, nullptr, "33% complete"}},
      {"entry done: 2 of 3", hostpoint::entrydone, 2, 3, 0, untouched, {-1, -1, 66, nullptr, nullptr, "66% complete"}},
      {"compression starts", codingpoint::compressstart, 0, 0, 0, untouched, {0}},
      {"compressed byte 5 points on", codingpoint::compressbyte, 45, 100, 30, 40, {45, 30}},
      {"compressed byte 4 points on", codingpoint::compressbyte, 44, 100, 30, 40, {40}},
      {"compressed byte of unknown size, 8192", codingpoint::compressbyte, 8192, 0, 0, untouched, {0}},
      {"compressed byte of unknown size, 3 x 8192", codingpoint::compressbyte, 3 * 8192, 0, 0, untouched, {20}},
      {"compressed byte of unknown size, 11 x 8192", codingpoint::compressbyte, 11 * 8192, 0, 0, untouched, {0}},
      {"compressed byte of unknown size, between", codingpoint::compressbyte, 8193, 0, 0, untouched, {}},
      {"raw run at 8192", codingpoint::rawrunbyte, 8192, 16384, 0, untouched, {-1, 50}},
      {"raw run between", codingpoint::rawrunbyte, 8191, 16384, 0, untouched, {}},
      {"text output", codingpoint::textoutput, 600, 1000, 300, untouched, {60, 30}},
      {"extraction starts", hostpoint::extractstart, 0, 0, 0, untouched, {0}},
      {"decoded byte 5 points on", codingpoint::decodebyte, 15, 100, raw, 10, {15}},
      {"decoded byte 4 points on", codingpoint::decodebyte, 14, 100, raw, 10, {10}},
      {"decoded byte of a Stream raw block", codingpoint::decodebyte, 90, 100, streamraw, 10, {10}},
      {"restored text", codingpoint::textrestore, 4096, 8192, 0, untouched, {50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.filebarbefore);
    std::visit([&](auto point) { gui.showprogress(point, c.done, c.total, c.extra); }, c.point);
    shown want = c.after;
    // When the bar started elsewhere and the case expects it unchanged, the starting value is what
    // must remain.
    if (want.filebar < 0 && c.filebarbefore != untouched) want.filebar = c.filebarbefore;
    expect(want);
  }
}

// The calls a coding's progress filter lets through move the file and step
// bars through the same positions, in the same order, as all of them do.
TEST_F(GuiHostTest, FilteredProgressMovesTheBarsTheSameWay) {
  using positions = std::vector<std::pair<int, int>>;
  // Each replay uses a fresh filter and starts the file bar at 0. A bar pair is recorded only when
  // it differs from the last, so the filtered and unfiltered runs must give the same distinct
  // positions, not the same number of calls.
  auto replay = [&](const std::vector<recordedcall>& calls, bool filtered) {
    progressfilter filter;
    positions seen;
    reset(0);
    for (const recordedcall& call : calls) {
      // call.point.coding tells which enum the stored value belongs to, and so which overload of
      // passes and showprogress is used.
      if (call.point.coding) {
        const auto point = static_cast<codingpoint>(call.point.value);
        if (filtered && !filter.passes(point, call.done, call.total, call.extra)) continue;
        gui.showprogress(point, call.done, call.total, call.extra);
      } else {
        const auto point = static_cast<hostpoint>(call.point.value);
        if (filtered && !filter.passes(point, call.done, call.total, call.extra)) continue;
        gui.showprogress(point, call.done, call.total, call.extra);
      }
      const std::pair<int, int> now{window.m_fileBar->value(), window.m_stepBar->value()};
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    return seen;
  };
  for (const codingprogress& coding : codingprogresses()) {
    SCOPED_TRACE(coding.name);
    const positions every = replay(coding.calls, false);
    EXPECT_EQ(replay(coding.calls, true), every);
  }
}

TEST_F(GuiHostTest, StatusPointsWriteTheLinesAndCaption) {
  struct Case {
    hostpoint point;
    std::vector<hostvalue> values;
    shown after;
  };
  // Counts shown to the user are one-based: entry index 4 of 10 shows "5 / 10 files", and index 2
  // of 4 shows "3 of 4" with the total bar at 50.
  const Case cases[] = {
      {hostpoint::argumentcount, {12}, {-1, -1, -1, nullptr, "Searching... 12 files"}},
      {hostpoint::foldercount, {13}, {-1, -1, -1, nullptr, "Searching... 13 files"}},
      {hostpoint::indexcount, {0, 40}, {-1, -1, -1, nullptr, "Indexing 0 of 40"}},
      {hostpoint::archivenamed, {"/a/b.kvz"}, {-1, -1, -1, nullptr, nullptr, "/a/b.kvz"}},
      {hostpoint::totalsize, {"/a/b.kvz", std::int64_t{5000000000}},
       {-1, -1, -1, nullptr, nullptr, "/a/b.kvz  totalsize 5000000000"}},
      {hostpoint::entrystart, {"/a/src", "main.c", 1200, 4, 10}, {0, 0, -1, "main.c  1200 bytes", "5 / 10 files"}},
      {hostpoint::merge, {}, {-1, -1, 100, nullptr, "Merging Archive...", "100% complete"}},
      {hostpoint::mergeblock, {1048576, 60000000}, {-1, -1, -1, nullptr, "Merging   1048576  of  60000000 bytes"}},
      {hostpoint::xmlentry, {"\\sub\\", "a.txt", 1, 4}, {-1, -1, 25, "\\sub\\\\a.txt", nullptr, "25% complete"}},
      {hostpoint::entrytarget, {"a.txt", 300, 2, 4}, {-1, -1, 50, "a.txt   300 bytes", "3 of 4", "50% complete"}},
      {hostpoint::xmlentrytarget, {"b.txt", 301, 0, 4}, {-1, -1, 0, "b.txt   301 bytes", "1 of 4", "0% complete"}},
      {hostpoint::entryread, {"a.txt"}, {}},
      {hostpoint::entryextracted, {"a.txt", 300}, {100}},
      {hostpoint::xmlentryextracted, {"b.txt", 301}, {100}},
      {hostpoint::runfile, {"/a/$atom.tmp"}, {-1, -1, -1, "Skipped [ /a/$atom.tmp ]: a work file of an archiver run"}},
      {hostpoint::notregular, {"/a/pipe"}, {-1, -1, -1, "Skipped [ /a/pipe ]: not a regular file"}},
      {hostpoint::entrykept, {"c.txt"}, {-1, -1, -1, "Skipped [ c.txt ]: the file there is kept"}},
      {hostpoint::symlink, {"/a/link"}, {-1, -1, -1, "Skipped [ /a/link ]: a symbolic link, not followed"}},
      {hostpoint::reachedtwice, {"/a/b.txt"}, {-1, -1, -1, "Skipped [ /a/b.txt ]: met again, archived once"}},
  };
  // Taking the notes first empties whatever the fixture left, so the final check sees only these
  // cases.
  gui.takenotes();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.point));
    reset();
    gui.showstatus(c.point, hostvalues(c.values));
    expect(c.after);
  }
  // What was left out stays for the run's log, once.
  EXPECT_EQ(gui.takenotes(),
            "Skipped [ /a/$atom.tmp ]: a work file of an archiver run\r\n"
            "Skipped [ /a/pipe ]: not a regular file\r\n"
            "Skipped [ c.txt ]: the file there is kept\r\n"
            "Skipped [ /a/link ]: a symbolic link, not followed\r\n"
            "Skipped [ /a/b.txt ]: met again, archived once\r\n");
  // A second take returns nothing, because taking the notes empties them.
  EXPECT_EQ(gui.takenotes(), "");
}

// Whatever the console shows of a point's progress, status or message, the
// dialog program shows too: on the window, in a box, on standard output or
// in the run's notes.
TEST_F(GuiHostTest, EveryPointTheConsoleShowsTheDialogProgramShowsToo) {
  // Answered otherwise: the usage text by the run's own answer; the entry
  // read by the point that follows it at once and names the same entry.
  const hostpoint answeredotherwise[] = {hostpoint::usage, hostpoint::entryread};
  // Texts and numbers are mixed so that any point's formatting finds values of the kinds it reads.
  const hostvalue values[] = {"first", "second", 3, 1, 4};
  enum class call { progress, status, message };
  auto show = [&](enginehost& host, hostpoint point, call kind) {
    switch (kind) {
      case call::progress: host.showprogress(point, 1, 2); break;
      case call::status: host.showstatus(point, values); break;
      case call::message: host.showmessage(point, values); break;
    }
  };
  auto windowstate = [&] {
    return std::to_string(window.m_fileBar->value()) + "/" + std::to_string(window.m_stepBar->value()) + "/" +
           std::to_string(window.m_totalBar->value()) + "/" + window.GetDlgItemText(905) + "/" +
           window.GetDlgItemText(924) + "/" + window.GetWindowText();
  };
  gui.takenotes();
  for (int k = 0; k <= static_cast<int>(hostpoint::extractstart); ++k) {
    const auto point = static_cast<hostpoint>(k);
    if (std::ranges::find(answeredotherwise, point) != std::end(answeredotherwise)) continue;
    for (call kind : {call::progress, call::status, call::message}) {
      SCOPED_TRACE(std::to_string(k) + " " + std::to_string(static_cast<int>(kind)));
      char* printed = nullptr;
      std::size_t length = 0;
      // The console writes into memory. Only the length is used after the buffer is freed, and a
      // point the console shows nothing for is skipped.
      std::FILE* out = open_memstream(&printed, &length);
      ASSERT_NE(out, nullptr);
      consolehost console(consolehost::setup{out, out, true});
      show(console, point, kind);
      std::fclose(out);
      std::free(printed);
      if (length == 0) continue;

      reset();
      const std::string before = windowstate();
      hook.shown.clear();
      // A click is scripted in case the call opens a box, so the test does not stand waiting on
      // it.
      hook.script = {answer::click(1)};  // for a box, if one comes
      testing::internal::CaptureStdout();
      show(gui, point, kind);
      const bool printedtoo = !testing::internal::GetCapturedStdout().empty();
      hook.script.clear();
      const bool noted = !gui.takenotes().empty();
      // Any of these four effects counts as showing the point.
      EXPECT_TRUE(windowstate() != before || !hook.shown.empty() || printedtoo || noted);
    }
  }
}

TEST_F(GuiHostTest, MessagePointsShowTheirBoxOrNone) {
  struct Case {
    callpoint point;
    std::vector<hostvalue> values;
    const char* text;  // null: no box
    const char* caption;
    const char* printed = "";  // on standard output
  };
  const Case cases[] = {
      {hostpoint::indexerror, {"f.txt"}, "File [ f.txt ] error while indexing\r\nPress OK to skip and continue",
       "Error Message"},
      {hostpoint::tempopenerror, {}, "Unable to open output temp file ($atom.tmp)", "Error message"},
      {hostpoint::outputopenerror, {"a.ba"}, "Error writing output file a.ba \r\n", "Error message"},
      {hostpoint::inputopenerror, {"in"}, "Error reading input file in \r\n", "Error message"},
      {hostpoint::archiveopenerror, {"a.kvz"}, "Error reading from a.kvz \r\n", "Error message"},
      {hostpoint::headeropenerror, {"a.xml"}, "Unable to open a.xml\r\n", "Error message"},
      {hostpoint::badarchive, {}, "Invalid Archive Format", "Kavrel Message Centre"},
      {hostpoint::badxmlheader, {}, "Invalid Archive XML Header Format", "Kavrel Message Centre"},
      {hostpoint::badname, {}, "Invalid Passphrase", "Message Central"},
      {hostpoint::nopassphrase, {}, "Invalid Passphrase", "Message Central"},
      {hostpoint::writeerror, {"/t/a"}, "Unable to write /t/a\r\n", "Error message"},
      {codingpoint::decodeallocouter, {}, "Memory Allocation Error [xouter]", "Error message"},
      {codingpoint::decodeallocwindow, {}, "Memory Allocation Error [xmain]", "Error message"},
      // Standard output only, or nothing.
      {hostpoint::mergeerror, {}, nullptr, nullptr, "Output File not opened\n"},
      {hostpoint::xmlopenerror, {"x", "a"}, nullptr, nullptr, "Unable to create header file - [x] a \n"},
      {hostpoint::cwderror, {}, nullptr, nullptr, "_getcwd error"},
      {codingpoint::blockcheck, {1, 2, 3, 4, 5}, nullptr, nullptr, "error at 1 2 3 4 5\n"},
      {hostpoint::usage, {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no box");
    hook.shown.clear();
    // A click is scripted only when a box is expected, so an unexpected box goes unanswered; the
    // hook records it, and the empty-shown check then fails.
    if (c.text != nullptr) hook.script = {answer::click(1)};
    testing::internal::CaptureStdout();
    std::visit([&](auto point) { gui.showmessage(point, hostvalues(c.values)); }, c.point);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    if (c.text == nullptr) {
      EXPECT_TRUE(hook.shown.empty());
      continue;
    }
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_EQ(hook.shown[0].kind, ModalKind::MessageBox);
    EXPECT_EQ(hook.shown[0].text, c.text);
    EXPECT_EQ(hook.shown[0].caption, c.caption);
  }
}

TEST_F(GuiHostTest, EveryFailureShowsItsConsoleTextWithoutLineEnd) {
  // Every status from entriesskipped to unknownword is tried. The box text must equal the
  // console's text without its final newline.
  for (int k = static_cast<int>(status::entriesskipped); k <= static_cast<int>(status::unknownword); ++k) {
    auto result = static_cast<status>(k);
    SCOPED_TRACE(k);
    char* printed = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&printed, &length);
    ASSERT_NE(out, nullptr);
    consolehost console(consolehost::setup{out, out, true});
    console.showfailure(result, "name");
    std::fclose(out);
    std::string consoletext(printed, length);
    std::free(printed);

    guimessage message = guimessagefor(result, "name");
    EXPECT_EQ(message.caption, "Error message");
    ASSERT_FALSE(message.text.empty());
    EXPECT_EQ(message.text + "\n", consoletext);

    hook.shown.clear();
    hook.script = {answer::click(1)};
    gui.showfailure(result, "name");
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_EQ(hook.shown[0].text, message.text);
  }
}

TEST_F(GuiHostTest, WithoutAProgressWindowMessagesStillAppear) {
  // Destroying the window clears the session's pointer, as the assertion checks. Status, progress
  // and the pause point must then return without it, and a message still appears as a box.
  window.DestroyWindow();
  ASSERT_EQ(session.g_progressDialog, nullptr);
  gui.showstatus(hostpoint::entrystart, {"f", "n", 1, 0, 1});
  gui.showprogress(hostpoint::entrydone, 1, 2);
  gui.pausepoint();
  hook.script = {answer::click(1)};
  gui.showmessage(hostpoint::badarchive);
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].caption, "Kavrel Message Centre");
}

TEST_F(GuiHostTest, OverwriteQuestionClosedWithoutAnswerSkipsTheFile) {
  struct Case {
    ModalAnswer step;
    overwriteanswer answer;
  };
  // Each button maps to one answer, while Escape and the close box both give No. All six questions
  // are recorded, and the last one shows the path.
  const Case cases[] = {
      {answer::click(922), overwriteanswer::Yes},   {answer::click(923), overwriteanswer::YestoAll},
      {answer::click(920), overwriteanswer::No},    {answer::click(900), overwriteanswer::NotoAll},
      {answer::escape(), overwriteanswer::No},      {answer::closebox(), overwriteanswer::No},
  };
  for (const Case& c : cases) {
    hook.script = {c.step};
    EXPECT_EQ(gui.askoverwrite("/t/a.txt", extractroad::archive), c.answer);
  }
  EXPECT_EQ(hook.shown.size(), 6u);
  EXPECT_EQ(hook.shown.back().text, "/t/a.txt");
}

// One prompt of the session's own asks every question of its hosts and
// keeps the last answer (never a new prompt for a question).
TEST_F(GuiHostTest, QuestionsGoToTheSessionsOnePrompt) {
  // A second host on the same session uses the same prompt, so the session's stored answer follows
  // the most recent question of either host.
  guihost another{session};
  hook.script = {answer::click(923)};
  gui.askoverwrite("/t/a.txt", extractroad::archive);
  EXPECT_EQ(session.g_overwritePrompt.m_answer, overwriteanswer::YestoAll);
  hook.script = {answer::click(922)};
  another.askoverwrite("/t/b.txt", extractroad::archive);
  EXPECT_EQ(session.g_overwritePrompt.m_answer, overwriteanswer::Yes);
  ASSERT_EQ(hook.shown.size(), 2u);
  EXPECT_EQ(hook.shown[1].templateid, 173);
  EXPECT_EQ(hook.shown[1].text, "/t/b.txt");
}

TEST_F(GuiHostTest, PassphraseQuestionGivesTheTypedTextOrNothingOnCancel) {
  // The text typed into field 905 is returned only when button 1 ends the prompt. Button 2 gives
  // an empty string even though text was typed.
  hook.script = {answer::type(905, "secret"), answer::click(1)};
  EXPECT_EQ(gui.askpassphrase(passphrasekind::filepassphrase, "a.bin"), "secret");
  hook.script = {answer::type(905, "secret"), answer::click(2)};
  EXPECT_EQ(gui.askpassphrase(passphrasekind::namespassphrase, ""), "");
}

TEST_F(GuiHostTest, PausePointHoldsWhilePausedAndKeyWaitsReturnAtOnce) {
  // For these points, waitkey returns without waiting for a key.
  gui.waitkey(hostpoint::summary);
  gui.waitkey(hostpoint::archiveinfo);
  // Button 923 toggles the pause: this click pauses, and the timer's click resumes.
  clickbutton(window, 923);
  bool continued = false;
  QTimer::singleShot(200, [&] {
    continued = true;
    clickbutton(window, 923);
  });
  // pausepoint must handle events while paused, or the timer could never fire. Returning with
  // continued set shows it held until the second click.
  gui.pausepoint();
  EXPECT_TRUE(continued);
  EXPECT_FALSE(window.m_paused.paused());
}

}  // namespace
