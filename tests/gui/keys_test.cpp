// Keys never destroy: Enter in any control of the main window starts no
// run, Enter and Escape in the overwrite prompt keep the file, and Alt with
// a button's marked letter presses that button, all with the real engine
// behind the windows.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "archive/createroad.h"
#include "gui/infodialog.h"
#include "gui/mainwindow.h"
#include "guitesting.h"

namespace {

// Each test has the real engine, a text file in/a.txt, and a shown, active main window whose file
// field already names that file, so any run a key started would have something to act on.
class KeysTest : public EngineRunTest {
 protected:
  MainDialog window{session, {"kavrel"}};

  void SetUp() override {
    EngineRunTest::SetUp();
    folder.write("in/a.txt", "words to keep as they are");
    ASSERT_TRUE(window.Create());
    window.ShowWindow(true);
    // Only the active window receives keyboard events; the wait fails the setup if activation
    // never happens.
    QApplication::setActiveWindow(window.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.window()));
    window.SetDlgItemText(902, "::" + (folder / "in/a.txt"));
  }
  void TearDown() override {
    window.DestroyWindow();
    while (session.g_infoDialog != nullptr) delete session.g_infoDialog;
    EngineRunTest::TearDown();
  }
};

TEST_F(KeysTest, EnterInAnyControlOfTheMainWindowStartsNothing) {
  const auto before = filetree(folder.path());
  int pressed = 0;
  for (QWidget* control : window.window()->findChildren<QWidget*>()) {
    if (control->property("controlid").toInt() == noid) continue;
    SCOPED_TRACE(control->property("controlid").toInt());
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter);
    ++pressed;
  }
  // At least 27 numbered controls must have been pressed, so the loop cannot pass by reaching
  // none.
  EXPECT_GE(pressed, 27) << "every edit, radio, box and button";
  // In a Qt dialog Enter clicks the default or an auto-default push button, so no button may be
  // either.
  for (QPushButton* button : window.window()->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault()) << button->property("controlid").toInt();
    EXPECT_FALSE(button->autoDefault()) << button->property("controlid").toInt();
  }
  EXPECT_EQ(filetree(folder.path()), before) << "a run wrote a file";
  EXPECT_EQ(session.g_infoDialog, nullptr) << "an information window opened";
  EXPECT_TRUE(window.window()->isVisible()) << "Enter ended the main window";
  EXPECT_TRUE(hook.shown.empty());
}

TEST_F(KeysTest, AltWithTheMarkedLetterStartsCreate) {
  QTest::keyClick(window.window(), Qt::Key_C, Qt::AltModifier);
  // With no output path the archive lands beside the file as a.txt.kvz; the wait allows the run 30
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(folder / "in/a.txt.kvz"); }, 30000));
  EXPECT_EQ(window.GetDlgItemText(902), "") << "the run ended as Create's click ends";
}

TEST_F(KeysTest, EnterAndEscapeInTheOverwritePromptKeepTheFile) {
  const std::string arguments[] = {folder / "a.kvz", folder / "in"};
  // The archive is made straight through the engine and the file is changed afterwards, so an
  // extraction would overwrite newer contents.
  ASSERT_EQ(createrun(session.host(), session.archiveoptions).run(arguments), status::ok);
  folder.write("in/a.txt", "changed since");
  // Each key answers the overwrite prompt (template 173); both must leave the file's new contents
  // in place.
  for (ModalAnswer key : {answer::enter(), answer::escape()}) {
    window.SetDlgItemText(902, "::" + (folder / "a.kvz"));
    hook.script = {key};
    clickbutton(window, 921);
    EXPECT_EQ(hook.shown.back().templateid, 173) << "the overwrite prompt asked";
    EXPECT_EQ(folder.read("in/a.txt"), "changed since");
  }
}

}  // namespace
