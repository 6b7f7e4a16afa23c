// The progress window: its hooks, Pause and Continue, and Cancel ending
// the process.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include "gui/messagepump.h"
#include "gui/progressdialog.h"
#include "guitesting.h"

namespace {

class ProgressTest : public ProgressWindowTest {
 protected:
  std::string text(int id) { return window.GetDlgItemText(id); }
  int bar(int id) { return qobject_cast<QProgressBar*>(window.GetDlgItem(id))->value(); }
};

TEST_F(ProgressTest, HooksSetTheirControlAndClampPercentages) {
  session.SetFileStatus("notes.txt  1200 bytes");
  session.SetCountStatus("3 / 10 files");
  EXPECT_EQ(text(905), "notes.txt  1200 bytes");
  EXPECT_EQ(text(924), "3 / 10 files");

  struct Case {
    void (ArchiverSession::*hook)(int);
    int bar;
  };
  for (Case c : {Case{&ArchiverSession::SetFileProgress, 1004}, Case{&ArchiverSession::SetStepProgress, 1006},
                 Case{&ArchiverSession::SetTotalProgress, 1003}}) {
    SCOPED_TRACE(c.bar);
    for (auto [given, shown] : {std::pair{37, 37}, {100, 100}, {150, 100}, {-4, 0}, {0, 0}}) {
      (session.*c.hook)(given);
      EXPECT_EQ(bar(c.bar), shown) << given;
    }
  }
  EXPECT_EQ(session.FileProgressPosition(), bar(1004));

  // A run half way, for the eye.
  window.SetDlgItemText(917, "-c1 -p:*** /home/user/notes.kvz /home/user/notes ");
  session.SetTotalProgress(30);
  session.SetFileProgress(60);
  session.SetStepProgress(35);
  savescreenshot(window.window(), "progress-window");
}

TEST_F(ProgressTest, HooksCloserThanTheIntervalReachTheControlsAtTheNextPump) {
  window.SetPumpInterval(std::chrono::milliseconds(10000));
  session.SetFileProgress(20);  // the first call pumps
  EXPECT_EQ(bar(1004), 20);
  session.SetFileProgress(40);
  session.SetCountStatus("later");
  session.SetTotalProgress(50);
  EXPECT_EQ(bar(1004), 20) << "the bar repainted before its turn";
  EXPECT_EQ(session.FileProgressPosition(), 40) << "the host's thresholds see the latest value";
  // Once events are handled again the window shows where the run is.
  QElapsedTimer clock;
  clock.start();
  WaitUntil([&] { return bar(1004) == 40 || clock.elapsed() > 5000; });
  EXPECT_EQ(bar(1004), 40);
  EXPECT_EQ(bar(1003), 50);
  EXPECT_EQ(text(924), "later");
  EXPECT_EQ(window.GetWindowText(), "50% complete");
}

// A run's window goes, object and all, before a skipped pump was due: the
// catch-up must not reach the object (the sanitizer build sees it if it does).
TEST_F(ProgressTest, AWindowGoneBeforeItsCatchUpIsLeftAlone) {
  auto* run = new ProgressDialog(session);
  ASSERT_TRUE(run->Create());
  run->SetPumpInterval(std::chrono::milliseconds(10000));
  session.g_progressDialog = run;
  session.SetFileProgress(20);  // the first call pumps
  session.SetFileProgress(40);  // this one waits for the catch-up
  run->DestroyWindow();
  delete run;
  session.g_progressDialog = &window;
  // Events handled past the time the catch-up was due, as a run's pumps
  // handle them (the window itself is deleted only once the pumps are over).
  QTimer ticks;
  ticks.start(10);
  QElapsedTimer clock;
  clock.start();
  WaitUntil([&] { return clock.elapsed() > 120; });
}

TEST_F(ProgressTest, TotalProgressRewritesTheCaption) {
  window.SetWindowText("a.kvz  totalsize 5000");
  session.SetTotalProgress(66);
  EXPECT_EQ(window.GetWindowText(), "66% complete");
  session.SetTotalProgress(100);
  EXPECT_EQ(window.GetWindowText(), "100% complete");
}

TEST_F(ProgressTest, PauseAndContinueToggleTheFlagAndTheButton) {
  EXPECT_EQ(text(923), "&Pause");
  EXPECT_FALSE(window.m_paused.paused());
  clickbutton(window, 923);
  EXPECT_TRUE(window.m_paused.paused());
  EXPECT_EQ(text(923), "Continue");
  clickbutton(window, 923);
  EXPECT_FALSE(window.m_paused.paused());
  EXPECT_EQ(text(923), "Pause");
}

TEST_F(ProgressTest, WaitWhilePausedHoldsUntilContinue) {
  session.WaitWhilePaused();  // not paused: returns at once
  clickbutton(window, 923);
  bool continued = false;
  QTimer::singleShot(250, [&] {
    continued = true;
    clickbutton(window, 923);
  });
  QElapsedTimer clock;
  clock.start();
  session.WaitWhilePaused();
  EXPECT_TRUE(continued) << "returned while still paused";
  EXPECT_FALSE(window.m_paused.paused());
  // While paused the window kept handling events: the label changed too.
  EXPECT_EQ(text(923), "Pause");
}

TEST_F(ProgressTest, WithoutAWindowTheHooksDoNothing) {
  window.DestroyWindow();
  EXPECT_EQ(session.g_progressDialog, nullptr) << "destroying the window clears the pointer";
  session.SetFileStatus("x");
  session.SetCountStatus("y");
  session.SetFileProgress(50);
  session.SetStepProgress(50);
  session.SetTotalProgress(50);
  session.WaitWhilePaused();
  EXPECT_EQ(session.FileProgressPosition(), 0);
}

using ProgressDeathTest = ProgressTest;

TEST_F(ProgressDeathTest, CancelEndsTheProcessWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(clickbutton(window, idcancel), testing::ExitedWithCode(0), "");
}

TEST_F(ProgressDeathTest, CancelWorksWhilePaused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        clickbutton(window, 923);
        QTimer::singleShot(150, [&] { clickbutton(window, idcancel); });
        session.WaitWhilePaused();
        std::exit(3);  // reached only when Cancel did not end the process
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ProgressDeathTest, EscapeAndTheCloseBoxCancelToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(window.window()->close(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(window.window()->reject(), testing::ExitedWithCode(0), "");
}

}  // namespace
