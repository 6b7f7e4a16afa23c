// The create and extraction roads run under the GUI host with a progress
// window, as the dialog program runs them: progress on the window, Pause
// holding a run, the questions asked through the prompts.
#include <QProgressBar>
#include <QTimer>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/createroad.h"
#include "archive/extraction.h"
#include "gui/progressdialog.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace {

// Both roads report to session.host(), so their progress reaches the window that
// ProgressWindowTest sets up, and their questions go to the hook's script.
class RoadTest : public ProgressWindowTest {
 protected:
  tempfolder folder;
  // One settings object is shared by create and extract within a test. A test that needs a clean
  // slate, as in the passphrase test, assigns archivesettings{} to it.
  archivesettings archiveoptions;

  // The archive path comes first and the input folder second, as on a command line.
  status create(const std::string& archive, const std::string& input) {
    const std::string arguments[] = {folder / archive, folder / input};
    return createrun(session.host(), archiveoptions).run(arguments);
  }
  status extract(const std::string& archive) {
    return extractrun(session.host(), archiveoptions).extractarchive(folder / archive);
  }
};

TEST_F(RoadTest, StoredCreateRunShowsEachFilesShareThenTheMerge) {
  for (const char* name : {"in/a.txt", "in/b.txt", "in/c.txt"}) folder.write(name, std::string(3000, 'x') + name);
  // Zero makes the run store the files without compressing them.
  archiveoptions.compress = 0;
  std::vector<std::string> captions;
  QObject::connect(window.window(), &QWidget::windowTitleChanged,
                   [&](const QString& title) { captions.push_back(title.toStdString()); });
  ASSERT_EQ(create("a.kvz", "in"), status::ok);
  // The caption first names the archive, then adds its size, then each
  // stored file's share of the run before it, then the merge.
  ASSERT_GE(captions.size(), 6u);
  EXPECT_EQ(captions[0], folder / "a.kvz");
  // Each file holds 3000 'x' followed by its own name, "in/a.txt", which is 8 characters, so each
  // is 3008 bytes. Three files give 3 × 3008 = 9024.
  EXPECT_EQ(captions[1], folder / "a.kvz" + "  totalsize 9024");
  // Each stored file is a third of the 9024 bytes, so the caption steps 0, 33 and 66 before each
  // file, then reaches 100 at the merge.
  EXPECT_EQ(std::vector<std::string>(captions.end() - 4, captions.end()),
            (std::vector<std::string>{"0% complete", "33% complete", "66% complete", "100% complete"}));
  EXPECT_EQ(window.GetDlgItemText(924), "Merging Archive...");
  EXPECT_EQ(window.GetDlgItemText(905), "c.txt  3008 bytes");
}

TEST_F(RoadTest, PauseHoldsARunUntilContinue) {
  folder.write("in/a.bin", std::string(200000, 'a'));
  archiveoptions.compress = 0;  // a stored file pauses before each block
  // Pause is clicked before the run starts. The timer fires from the events that the pause keeps
  // handling: it records that the archive is not there yet, then clicks Continue.
  clickbutton(window, 923);
  bool heldbeforecontinue = false;
  QTimer::singleShot(300, [&] {
    heldbeforecontinue = window.m_paused.paused() && !std::filesystem::exists(folder / "a.kvz");
    clickbutton(window, 923);
  });
  ASSERT_EQ(create("a.kvz", "in"), status::ok);
  EXPECT_TRUE(heldbeforecontinue) << "the run went on while paused";
  EXPECT_TRUE(std::filesystem::exists(folder / "a.kvz"));
}

TEST_F(RoadTest, OverwriteQuestionsComeFromThePromptAndEscapeSkipsTheFile) {
  folder.write("in/a.txt", "first original");
  folder.write("in/b.txt", "second original");
  ASSERT_EQ(create("a.kvz", "in"), status::ok);
  folder.write("in/a.txt", "first changed");
  folder.write("in/b.txt", "second changed");
  // The first question, about a.txt, is closed with Escape, so that file is kept. The second,
  // about b.txt, is answered with 922, Yes, so b.txt gets the archived text back.
  hook.script = {answer::escape(), answer::click(922)};
  ASSERT_EQ(extract("a.kvz"), status::ok);
  EXPECT_EQ(folder.read("in/a.txt"), "first changed") << "closed without an answer: not replaced";
  EXPECT_EQ(folder.read("in/b.txt"), "second original");
  ASSERT_EQ(hook.shown.size(), 2u);
  EXPECT_EQ(hook.shown[0].text, folder / "in/a.txt");
}

TEST_F(RoadTest, PassphraseComesFromThePromptAndCancelIsCheckedAsEmpty) {
  folder.write("in/secret.txt", std::string(5000, 's'));
  // The entry is protected with a passphrase, and its input is removed after the create run so
  // that the extraction has to restore it.
  archiveoptions.protect = 1;
  setpassphrase(archiveoptions, "opensesame");
  ASSERT_EQ(create("a.kvz", "in"), status::ok);
  std::filesystem::remove(folder / "in/secret.txt");

  // With the settings reset, the extraction knows no passphrase, and it can only come from the
  // prompt.
  archiveoptions = archivesettings{};
  hook.script = {answer::type(905, "opensesame"), answer::click(idok)};
  EXPECT_EQ(extract("a.kvz"), status::ok);
  EXPECT_EQ(folder.read("in/secret.txt"), std::string(5000, 's'));

  std::filesystem::remove(folder / "in/secret.txt");
  archiveoptions = archivesettings{};
  // Cancel at the prompt leaves an empty passphrase, and that is checked as wrong. The idok
  // answers the message box that follows. The three records are the first prompt, this prompt and
  // that message box.
  hook.script = {answer::click(idcancel), answer::click(idok)};
  EXPECT_NE(extract("a.kvz"), status::ok);
  EXPECT_FALSE(std::filesystem::exists(folder / "in/secret.txt"));
  ASSERT_EQ(hook.shown.size(), 3u);
  EXPECT_EQ(hook.shown[2].kind, ModalKind::MessageBox);
  EXPECT_EQ(hook.shown[2].text, "Wrong passphrase for " + (folder / "in/secret.txt") + "; file skipped");
}

}  // namespace
