// Help finds the manual where it is installed or beside the program, says
// so in a message box when there is none, and hands it to the desktop's
// viewer (a stand-in xdg-open first on PATH records what it was given),
// saying so as well when no viewer starts.
#include <cstdlib>
#include <filesystem>

#include <QTest>

#include "gui/programfiles.h"
#include "gui/shellservices.h"
#include "guitesting.h"

namespace {

class ManualTest : public GuiTest {
 protected:
  tempfolder folder;

  void SetUp() override {
    GuiTest::SetUp();
    path_ = qgetenv("PATH");
  }
  void TearDown() override {
    qputenv("PATH", path_);
    GuiTest::TearDown();
  }
  // A stand-in viewer first on PATH: it writes its arguments into
  // "opened" and ends with `exitcode`.
  void standinviewer(int exitcode) {
    folder.write("viewer/xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + (folder / "opened.new") + "' && mv '" +
                                        (folder / "opened.new") + "' '" + (folder / "opened") + "'\nexit " +
                                        std::to_string(exitcode) + "\n");
    std::filesystem::permissions(folder / "viewer/xdg-open", std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray::fromStdString(folder / "viewer") + ":" + path_);
    hook.launchopens = true;
  }

 private:
  QByteArray path_;
};

TEST_F(ManualTest, TheManualIsFoundInstalledElseBesideTheProgram) {
  EXPECT_EQ(HelpManualPath(folder / "bin"), "");
  folder.write("bin/kavrel.pdf", "beside");
  EXPECT_EQ(HelpManualPath(folder / "bin"), folder / "bin/kavrel.pdf");
  folder.write("share/doc/kavrel/kavrel.pdf", "installed");
  EXPECT_EQ(HelpManualPath(folder / "bin"), folder / "share/doc/kavrel/kavrel.pdf");
}

TEST_F(ManualTest, HelpWithoutAManualSaysSoInAMessageBox) {
  hook.script = {answer::click(idok)};
  OpenHelpManual(nullptr, folder / "bin");
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].kind, ModalKind::MessageBox);
  EXPECT_NE(hook.shown[0].text.find("kavrel.pdf is not installed"), std::string::npos) << hook.shown[0].text;
  EXPECT_TRUE(hook.opened.empty());
}

TEST_F(ManualTest, HelpHandsTheManualToTheViewer) {
  folder.write("share/doc/kavrel/kavrel.pdf", "%PDF-1.4");
  standinviewer(0);
  OpenHelpManual(nullptr, folder / "bin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(folder / "opened"); }, 30000));
  EXPECT_EQ(folder.read("opened"), folder / "share/doc/kavrel/kavrel.pdf");
  QTest::qWait(0);
  EXPECT_TRUE(hook.shown.empty()) << "no box when the viewer started";
}

TEST_F(ManualTest, AViewerThatOpensNothingIsReportedInAMessageBox) {
  folder.write("entry.txt", "text");
  standinviewer(3);  // xdg-open's "no program for this file"
  hook.script = {answer::click(idok)};
  ShellOpen(nullptr, folder / "entry.txt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.shown.empty(); }, 30000));
  EXPECT_EQ(hook.shown[0].text, "Unable to open " + (folder / "entry.txt") + ": no program to view it started");
}

TEST_F(ManualTest, NoViewerAtAllIsReportedInAMessageBox) {
  qputenv("PATH", QByteArray::fromStdString(folder / "nothing-here"));
  hook.launchopens = true;
  hook.script = {answer::click(idok)};
  ShellOpen(nullptr, folder / "entry.txt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.shown.empty(); }, 30000));
  EXPECT_NE(hook.shown[0].text.find("could not be started"), std::string::npos) << hook.shown[0].text;
}

}  // namespace
