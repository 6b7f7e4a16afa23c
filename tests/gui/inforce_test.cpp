// What the main window shows is what its runs use: an empty filter field
// filters nothing, an empty path field extracts into the archive's own
// folder, and a passphrase typed wrong is asked for again; nothing an
// earlier run or another window set stays behind.
#include "gui/infodialog.h"
#include "gui/mainwindow.h"
#include "guitesting.h"

namespace {

// Each test gets its own main window over the shared session and the real engine, created and
// shown before the test and destroyed after it; every information window still open is then
// deleted until session.g_infoDialog is null, a loop that ends only if deleting a window changes
// that pointer.
class InForceTest : public EngineRunTest {
 protected:
  MainDialog window{session, {"kavrel"}};

  void SetUp() override {
    EngineRunTest::SetUp();
    ASSERT_TRUE(window.Create());
    window.ShowWindow(true);
  }
  void TearDown() override {
    window.DestroyWindow();
    while (session.g_infoDialog != nullptr) delete session.g_infoDialog;
    EngineRunTest::TearDown();
  }
  // The form's fields, then a click on `button`.
  void click(int button, const std::string& files, const std::string& filter = "", const std::string& path = "",
             const std::string& passphrase = "") {
    // Every call writes all four fields (files 902, filter 916, output path 903, passphrase 917),
    // blanks included, so nothing typed for an earlier click can reach the next run.
    window.SetDlgItemText(902, files);
    window.SetDlgItemText(916, filter);
    window.SetDlgItemText(903, path);
    window.SetDlgItemText(917, passphrase);
    clickbutton(window, button);
  }
};

TEST_F(InForceTest, AnEmptyFilterFieldExtractsEveryEntryAfterAFilteredRun) {
  folder.write("in/a.txt", "text");
  folder.write("in/b.log", "log");
  click(915, "::" + (folder / "in"), "", folder / "a.kvz");
  // The sources are removed so that the tree the extraction writes is all that filetree sees.
  std::filesystem::remove_all(folder / "in");
  click(921, "::" + (folder / "a.kvz"), "txt");
  EXPECT_EQ(filetree(folder / "in"), (std::map<std::string, std::string>{{"a.txt", "text"}}));
  std::filesystem::remove_all(folder / "in");
  // Filter and path are left empty here; with "txt" still applied, b.log would be missing from the
  // tree.
  click(921, "::" + (folder / "a.kvz"));
  EXPECT_EQ(filetree(folder / "in"), (std::map<std::string, std::string>{{"a.txt", "text"}, {"b.log", "log"}}));
}

TEST_F(InForceTest, AnEmptyPathFieldExtractsIntoTheArchivesFolderWhateverAnInformationWindowChose) {
  folder.write("one/in/a.txt", "first");
  folder.write("two/in/b.txt", "second");
  click(915, "::" + (folder / "one/in"), "", folder / "one/a.kvz");
  click(915, "::" + (folder / "two/in"), "", folder / "two/b.kvz");
  std::filesystem::remove_all(folder / "one/in");
  std::filesystem::remove_all(folder / "two/in");
  // View Info (920) opens an information window; its field 905 takes a destination folder and its
  // button 922 extracts there.
  click(920, "::" + (folder / "one/a.kvz"));
  ASSERT_NE(session.g_infoDialog, nullptr);
  session.g_infoDialog->SetDlgItemText(905, folder / "chosen");
  clickbutton(*session.g_infoDialog, 922);
  EXPECT_EQ(folder.read("chosen/in/a.txt"), "first");

  // With the main window's path field empty, b.kvz must go into its own folder "two", not the
  // folder the information window was given.
  click(921, "::" + (folder / "two/b.kvz"));
  EXPECT_EQ(folder.read("two/in/b.txt"), "second");
  EXPECT_FALSE(std::filesystem::exists(folder / "chosen/in/b.txt"));
}

TEST_F(InForceTest, AViewAfterAWrongPassphraseAsksAgain) {
  folder.write("in/a.txt", "secret");
  window.SetDlgItemText(917, "opensesame");
  clickbutton(window, 1040);  // "Encrypt Filenames"
  click(915, "::" + (folder / "in"), "", folder / "a.kvz", "opensesame");
  // This second click unticks the box the first click ticked.
  clickbutton(window, 1040);
  // The first answer types the wrong passphrase into the prompt's field 905, the second confirms
  // it, and the third dismisses the "Invalid Passphrase" box.
  hook.script = {answer::type(905, "wrong"), answer::click(idok), answer::click(idok)};
  click(920, "::" + (folder / "a.kvz"));
  ASSERT_EQ(hook.shown.size(), 2u);
  EXPECT_EQ(hook.shown[1].text, "Invalid Passphrase");
  EXPECT_EQ(session.g_infoDialog->m_rowCount, 0);
  delete session.g_infoDialog;

  hook.shown.clear();
  hook.script = {answer::type(905, "opensesame"), answer::click(idok)};
  click(920, "::" + (folder / "a.kvz"));
  ASSERT_EQ(hook.shown.size(), 1u);
  // The second view must show the passphrase prompt (template 136) again rather than reuse what
  // the failed view was given.
  EXPECT_EQ(hook.shown[0].templateid, 136) << "asked again";
  EXPECT_EQ(session.g_infoDialog->m_rowCount, 1);
}

}  // namespace
