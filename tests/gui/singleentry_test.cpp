// The information window's single-entry commands on real temporary
// archives: its menu and double click extract or open the right entries,
// each through the checks of the extraction road.
#include <sys/stat.h>

#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWindow>

#include "archive/archiveoptions.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/programfiles.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"
#include "gui/session.h"
#include "gui/singleentry.h"
#include "guitesting.h"
#include "support/storedarchive.h"
#include "support/tempfolder.h"

namespace {

// Each test opens its own information window in SetUp. A listing run ("-v -d") fills that window's
// rows, and the commands are driven through real mouse events on its list.
class EntryCommandTest : public GuiTest {
 protected:
  tempfolder folder;
  ArchiveInfoDialog* info = nullptr;
  const OverwritePromptDialog& prompt = session.g_overwritePrompt;

  void SetUp() override {
    GuiTest::SetUp();
    info = OpenInfoDialog(session, nullptr);
  }
  void TearDown() override {
    // info is deleted only while it is still the session's information window. Tests that open a
    // newer window point the session back at info before they finish.
    if (session.g_infoDialog == info) delete info;
    GuiTest::TearDown();
  }
  // Runs the engine main with a progress window of the caller's, as the
  // main window does.
  std::string run(std::vector<std::string> arguments) {
    // The progress window lives only for this call. It is registered for the run and then
    // destroyed, and destroying it clears session.g_progressDialog, as the progress window tests
    // expect.
    ProgressDialog progress{session};
    progress.Create();
    session.g_progressDialog = &progress;
    // A program name goes in front as the first argument, like argv[0], ahead of the options and
    // paths.
    arguments.insert(arguments.begin(), "kavrel");
    std::string result = session.RunArchiver(arguments);
    progress.DestroyWindow();
    return result;
  }
  // An archive of four files in two folders and a sub-folder, listed in
  // the window; the inputs are gone afterwards.
  void makearchive(const std::vector<std::string>& options = {}) {
    folder.write("in/notes.txt", "notes");
    folder.write("in/README", "read me");
    folder.write("in/sub/data.bin", std::string(5000, 'd'));
    folder.write("in/sub/deeper/x.txt", "deep");
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {folder / "arc.kvz", folder / "in"});
    // A create run answers with text that starts with "Archive: ". The inputs are then removed so
    // that every extraction writes them anew, and the listing run fills the rows of info.
    ASSERT_TRUE(run(arguments).starts_with("Archive: "));
    std::filesystem::remove_all(folder / "in");
    ASSERT_EQ(run({"-v", "-d", folder / "arc.kvz"}), "Decompress Completed\r\n");
  }
  // A linear search of the window's rows by stored filename. On a miss it records a failure and
  // returns row 0, so the test can go on and report further.
  int rowof(const std::string& name) const {
    for (int row = 0; row < info->m_rowCount; ++row)
      if (info->m_rows[row].entry.filename == name) return row;
    ADD_FAILURE() << "no row " << name;
    return 0;
  }
  QPoint cellcentre(int row, int column = 0) const {
    return info->m_fileList->visualRect(info->m_fileList->model()->index(row, column)).center();
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, int row) {
    QPoint at = cellcentre(row);
    // The event carries the cell centre in viewport coordinates and its global position. sendEvent
    // delivers it at once, so any menu or prompt that the click opens is answered from the script
    // before this returns.
    QMouseEvent event(type, at, info->m_fileList->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(info->m_fileList->viewport(), &event);
  }
  // A right click on the row, answered with the menu's command.
  void menucommand(const std::string& name, int command) {
    // The command goes to the front of the script so the menu consumes it before any answers
    // already queued for the prompts that the command will raise.
    hook.script.push_front(answer::command(command));
    mouse(QEvent::MouseButtonPress, Qt::RightButton, rowof(name));
  }
  void doubleclick(const std::string& name) { mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, rowof(name)); }
  // Every regular file under the temporary folder, relative to it and sorted, so comparisons do
  // not depend on the order in which the directory is walked.
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path()))
      if (item.is_regular_file()) found.push_back(std::filesystem::relative(item.path(), folder.path()).string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(EntryCommandTest, MenuStandsBelowTheClickedCellAndExtractFileTakesThatEntry) {
  makearchive();
  QPoint menuat;
  // The menu's position is read while it is open, then command 32773 is chosen from it.
  hook.script = {answer::inspect([&](QWidget* menu) { menuat = menu->pos(); }), answer::command(32773)};
  mouse(QEvent::MouseButtonPress, Qt::RightButton, rowof("data.bin"));
  // The menu's top-left corner must match the label rectangle of the row below the clicked one,
  // which puts the menu just under the clicked cell.
  EXPECT_EQ(menuat, info->m_fileList->CellLabelRect(rowof("data.bin") + 1, 0).topLeft());
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].kind, ModalKind::Menu);
  EXPECT_EQ(hook.shown[0].caption, "Extract All");
  // Only data.bin comes back, under its stored folder path.
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "in/sub/data.bin"}));
  EXPECT_EQ(folder.read("in/sub/data.bin"), std::string(5000, 'd'));
  EXPECT_EQ(info->m_commandProgress, nullptr) << "the closing call took its progress window";
  EXPECT_EQ(session.g_progressDialog, nullptr);

  // Into the window's extract-to folder, made when missing.
  info->SetDlgItemText(905, folder / "out/new");
  menucommand("x.txt", 32773);
  EXPECT_EQ(folder.read("out/new/in/sub/deeper/x.txt"), "deep");
}

TEST_F(EntryCommandTest, EntriesOfEveryMethodRestoreFromTheEntryTheWindowKeeps) {
  std::string content;
  // More than 40000 bytes of lines whose numbers vary: k=1 gives 7919 % 1000 = 919, and k=2 gives
  // 15838 % 1000 = 838.
  for (int k = 0; content.size() < 40000; ++k) content += "line " + std::to_string(k * 7919 % 1000) + " of text\r\n";
  // Each set of options creates m.kvz in a different way; the first, empty set uses the defaults.
  const std::vector<std::string> methods[] = {{}, {"-c1"}, {"-m1"}, {"-d1"}, {"-nc"}, {"-w:1024"}, {"-p:key"}};
  for (const std::vector<std::string>& method : methods) {
    SCOPED_TRACE(method.empty() ? "normal" : method[0]);
    folder.write("in/page.txt", content);
    std::vector<std::string> arguments = method;
    arguments.insert(arguments.end(), {folder / "m.kvz", folder / "in/page.txt"});
    ASSERT_TRUE(run(arguments).starts_with("Archive: "));
    std::filesystem::remove_all(folder / "in");
    // A fresh window for each pass, so the listing of this archive fills it. It is deleted at the
    // end of the pass.
    ArchiveInfoDialog* window = OpenInfoDialog(session, nullptr);
    run({"-v", "-d", folder / "m.kvz"});
    ASSERT_EQ(window->m_rowCount, 1);
    window->m_fileList->SelectItem(0);
    // Nothing of the create run stays: a protected entry asks.
    if (method == std::vector<std::string>{"-p:key"}) hook.script = {answer::type(905, "key"), answer::click(idok)};
    window->RunCommand(entrycommand::extractfile);
    EXPECT_TRUE(folder.read("in/page.txt") == content);
    delete window;
    std::filesystem::remove(folder / "m.kvz");
  }
  // The session is pointed back at info so that TearDown deletes it.
  session.g_infoDialog = info;
}

TEST_F(EntryCommandTest, FolderCommandsTakeTheSamePathOrEveryPathBelowItWithOneProgressWindow) {
  makearchive();
  // Command 32774 on data.bin restores only in/sub/data.bin.
  menucommand("data.bin", 32774);
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "in/sub/data.bin"}));

  std::filesystem::remove_all(folder / "in");
  // Command 32775 on notes.txt, whose row is in the top folder, restores all four entries.
  menucommand("notes.txt", 32775);
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "in/README", "in/notes.txt", "in/sub/data.bin",
                                               "in/sub/deeper/x.txt"}));

  // Again over the files now there: every question comes from the one
  // progress window of the command, its total bar at the row's share.
  std::vector<std::pair<ProgressDialog*, int>> windows;
  // Each time a question shows, this records which progress window is current and where its total
  // bar stands.
  auto look = answer::inspect(
      [&](QWidget*) { windows.emplace_back(session.g_progressDialog, session.g_progressDialog->TotalProgress()); });
  // The four inputs are there now, so each entry raises one question, answered with 922, Yes.
  hook.script = {look, answer::click(922), look, answer::click(922), look, answer::click(922), look,
                 answer::click(922)};
  menucommand("notes.txt", 32775);
  ASSERT_EQ(windows.size(), 4u);
  for (const auto& [window, percent] : windows) EXPECT_EQ(window, windows[0].first);
  std::vector<int> percents;
  for (const auto& [window, percent] : windows) percents.push_back(percent);
  // Four entries, each asked about before its own work starts: entry k of 4 stands at k × 25
  // percent.
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));
  // After the command, no batch is open and no progress window is held.
  EXPECT_EQ(info->m_batchOpen, 0);
  EXPECT_EQ(info->m_commandProgress, nullptr);
}

// The command's progress window stands over the information window, so its
// Pause and Cancel are never hidden below it.
TEST_F(EntryCommandTest, ProgressWindowIsATransientChildOfTheInformationWindow) {
  makearchive();
  // notes.txt already exists, so a question shows while the command's progress window is up. The
  // inspector reads the window's parents then, and 920 answers No.
  folder.write("in/notes.txt", "there before");
  QWidget* parent = nullptr;
  QWindow* transient = nullptr;
  hook.script = {answer::inspect([&](QWidget*) {
                   parent = session.g_progressDialog->window()->parentWidget();
                   transient = session.g_progressDialog->window()->windowHandle()->transientParent();
                 }),
                 answer::click(920)};
  menucommand("notes.txt", 32773);
  EXPECT_EQ(parent, info->window());
  ASSERT_NE(info->window()->windowHandle(), nullptr);
  EXPECT_EQ(transient, info->window()->windowHandle());
}

// A passphrase typed wrong for a command is forgotten, so the next command
// asks again; one typed during the listing serves the window's commands.
TEST_F(EntryCommandTest, AWrongPassphraseIsAskedAgainAndTheListingsServesItsWindow) {
  makearchive({"-p:opensesame"});
  // The wrong passphrase is confirmed with idok, and the second idok answers the message box that
  // the failure raises.
  hook.script = {answer::type(905, "wrong"), answer::click(idok), answer::click(idok)};
  menucommand("notes.txt", 32773);
  EXPECT_FALSE(std::filesystem::exists(folder / "in/notes.txt"));
  hook.script = {answer::type(905, "opensesame"), answer::click(idok)};
  menucommand("notes.txt", 32773);
  EXPECT_EQ(folder.read("in/notes.txt"), "notes");
  // The five records are: a menu, the prompt, the message box, a menu, and the prompt again.
  ASSERT_EQ(hook.shown.size(), 5u);
  EXPECT_EQ(hook.shown[2].kind, ModalKind::MessageBox);
  EXPECT_EQ(hook.shown[4].templateid, 136) << "asked again after the wrong one";

  // Stored under a passphrase: the names are scrambled and the listing asks.
  ArchiveInfoDialog* window = OpenInfoDialog(session, nullptr);
  hook.shown.clear();
  hook.script = {answer::type(905, "opensesame"), answer::click(idok)};
  makearchive({"-p:opensesame", "-nc"});
  ASSERT_EQ(window->m_rowCount, 4);
  // The session settings hold no passphrase, yet the command below shows nothing. The passphrase
  // must therefore come from what the listing left with this window.
  EXPECT_EQ(passphrasetext(session.archiveoptions.passphrase), "") << "the run itself keeps nothing";
  window->m_fileList->SelectItem(0);
  window->RunCommand(entrycommand::extractfile);
  EXPECT_EQ(hook.shown.size(), 1u) << "the command asked nothing";
  delete window;
  session.g_infoDialog = info;
}

TEST_F(EntryCommandTest, RunOpensTheEntryFromThePrivateFolderReplacingAnEarlierCopy) {
  makearchive();
  const std::string privatefolder = session.PrivateTempFolder();
  ASSERT_FALSE(privatefolder.empty());
  struct stat mode {};
  ASSERT_EQ(stat(privatefolder.c_str(), &mode), 0);
  // Only the owner's permission bits may be set on the private folder: read, write and enter.
  EXPECT_EQ(mode.st_mode & 0777, 0700u) << "only its owner may enter it";

  // A double click and command 32776 each open their entry from the private folder, and the hook
  // records each path that was opened.
  doubleclick("notes.txt");
  menucommand("README", 32776);
  EXPECT_EQ(hook.opened,
            (std::vector<std::string>{privatefolder + "/$$$$temp.txt", privatefolder + "/$$$$temp.README"}));
  EXPECT_EQ(tempfolder::readfile(privatefolder + "/$$$$temp.txt"), "notes");
  EXPECT_EQ(tempfolder::readfile(privatefolder + "/$$$$temp.README"), "read me");

  // A later entry of the same type replaces the file without a question.
  folder.write("in/other.txt", "other");
  // A second archive with a .txt entry, listed in a window of its own, whose RunEntry writes the
  // same temporary name again.
  run({folder / "two.kvz", folder / "in/other.txt"});
  ArchiveInfoDialog* second = OpenInfoDialog(session, nullptr);
  run({"-v", "-d", folder / "two.kvz"});
  second->m_fileList->SelectItem(0);
  second->RunEntry();
  EXPECT_EQ(tempfolder::readfile(privatefolder + "/$$$$temp.txt"), "other");
  // The one record is the earlier menu; replacing the temporary file raised no question.
  EXPECT_EQ(hook.shown.size(), 1u) << "the menu, no question";
  delete second;
  session.g_infoDialog = info;
}

TEST_F(EntryCommandTest, RunNamesTakeTheTypeOfTheNamesLastPart) {
  // The type is whatever follows the last dot in the part after the last backslash.
  // "archive.tar.gz" gives gz, "sub.d\\README" has no dot in that part and keeps README, and
  // "dot." gives an empty type after the dot.
  const std::pair<const char*, const char*> cases[] = {
      {"notes.txt", "$$$$temp.txt"},     {"README", "$$$$temp.README"},  {"archive.tar.gz", "$$$$temp.gz"},
      {"sub\\page.html", "$$$$temp.html"}, {"sub.d\\README", "$$$$temp.README"}, {"dot.", "$$$$temp."},
  };
  for (auto [name, run] : cases) {
    fileentry entry;
    entry.filename = name;
    EXPECT_EQ(RunName(entry), run) << name;
  }
}

TEST_F(EntryCommandTest, OverwriteAnswersCarryBetweenCommandsUntilTheEngineExtractsAgain) {
  makearchive();
  folder.write("in/notes.txt", "mine");
  // 900 is the No to All button.
  hook.script = {answer::click(900)};  // no to all
  menucommand("notes.txt", 32773);
  EXPECT_EQ(prompt.m_answer, overwriteanswer::NotoAll);
  // The shared prompt still holds No to All, so nothing is asked and the file stays "mine".
  menucommand("notes.txt", 32773);  // no question this time
  EXPECT_EQ(folder.read("in/notes.txt"), "mine");
  ASSERT_EQ(hook.shown.size(), 3u) << "two menus and one question";

  folder.write("in/README", "mine too");
  // The engine's run starts asking afresh. Two questions, for notes.txt and README, are both
  // answered Yes, which leaves Yes in the prompt.
  hook.script = {answer::click(922), answer::click(922)};  // the engine's run asks again, from the start
  EXPECT_EQ(run({"-d", folder / "arc.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("in/notes.txt"), "notes");
  EXPECT_EQ(prompt.m_answer, overwriteanswer::Yes);
}

TEST_F(EntryCommandTest, EveryCommandRefusesAnEntryWhosePathClimbsOutOfTheFolder) {
  std::filesystem::create_directories(folder / "target");
  folder.write("outside/victim", "keep");
  // A stored archive with a folder that climbs out to "outside", a name that climbs out of its
  // folder, and one harmless entry.
  ASSERT_TRUE(writestoredarchive(folder / "target", "arc.kvz",
                                 {{"\\..\\outside\\", "victim", "overwritten"},
                                  {"\\", "..\\evil.txt", "escaped"},
                                  {"\\", "good.txt", "good"}}));
  ASSERT_EQ(run({"-v", "-d", folder / "target/arc.kvz"}), "Decompress Completed\r\n");
  ASSERT_EQ(info->m_rowCount, 3);
  EXPECT_EQ(info->m_fileList->GetItemText(0, 2), "\\..\\outside\\") << "listed as stored";

  for (const std::string name : {"victim", "..\\evil.txt"}) {
    for (int command : {32773, 32774, 32775, 32776}) {
      SCOPED_TRACE(name + " " + std::to_string(command));
      // The tree command on the root takes both hostile entries.
      const std::size_t refusals = command == 32775 && name != "victim" ? 2 : 1;
      std::filesystem::remove(folder / "target/good.txt");
      hook.shown.clear();
      hook.script.assign(refusals, answer::click(idok));
      menucommand(name, command);
      // The records are one menu plus one message per refusal, each answered with idok.
      ASSERT_EQ(hook.shown.size(), 1 + refusals);
      for (std::size_t k = 1; k <= refusals; ++k)
        EXPECT_TRUE(hook.shown[k].text.starts_with("Refused unsafe entry path")) << hook.shown[k].text;
      // good.txt shares the top folder with evil.txt, so it comes back only from the folder
      // commands 32774 and 32775 on that row.
      const bool rootfolder = name != "victim" && (command == 32774 || command == 32775);
      EXPECT_EQ(std::filesystem::exists(folder / "target/good.txt"), rootfolder) << "the good entry beside them";
    }
    hook.shown.clear();
    hook.script = {answer::click(idok)};
    // A double click is refused too, with one message and no menu.
    doubleclick(name);
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_TRUE(hook.shown[0].text.starts_with("Refused unsafe entry path")) << hook.shown[0].text;
  }
  EXPECT_TRUE(hook.opened.empty()) << "nothing refused is opened";
  EXPECT_EQ(folder.read("outside/victim"), "keep");
  std::filesystem::remove(folder / "target/good.txt");
  // Nothing was written outside target, and victim keeps its text.
  EXPECT_EQ(files(), (std::vector<std::string>{"outside/victim", "target/arc.kvz"}));
}

TEST_F(EntryCommandTest, CommandWhoseEntriesAllFailStillClosesItsProgressWindow) {
  makearchive();
  // The archive is removed after the listing, so every entry fails to open.
  std::filesystem::remove(folder / "arc.kvz");
  hook.script = {answer::click(idok), answer::click(idok), answer::click(idok), answer::click(idok)};
  menucommand("notes.txt", 32775);
  // The menu plus one error for each of the four entries that 32775 covers from the top folder.
  ASSERT_EQ(hook.shown.size(), 5u);
  EXPECT_EQ(hook.shown[1].text, "Unable to open " + folder / "arc.kvz" + "\r\n");
  EXPECT_EQ(hook.shown[1].caption, "Error message");
  EXPECT_EQ(info->m_commandProgress, nullptr);
  EXPECT_EQ(session.g_progressDialog, nullptr);
  EXPECT_FALSE(session.RunInProgress());
}

TEST_F(EntryCommandTest, ProtectedEntryAsksThePassphraseOnceAndKeepsIt) {
  makearchive({"-p:opensesame"});
  // The settings are reset, so the command has to ask for the passphrase.
  session.archiveoptions = archivesettings{};  // as after a restart: no passphrase known
  hook.script = {answer::type(905, "opensesame"), answer::click(idok)};
  // Command 32774 on notes.txt takes every entry of its folder, here notes.txt and README, and
  // needs only one passphrase question for both.
  menucommand("notes.txt", 32774);
  EXPECT_EQ(folder.read("in/notes.txt"), "notes");
  EXPECT_EQ(folder.read("in/README"), "read me");
  EXPECT_EQ(hook.shown.size(), 2u) << "the menu and one passphrase question";
}

TEST_F(EntryCommandTest, ACommandActsOnTheWindowItCameFrom) {
  makearchive();
  // Each window has its own extract-to folder. The newer window becomes the session's window, yet
  // the command clicked in info writes to info's folder "first".
  info->SetDlgItemText(905, folder / "first");
  ArchiveInfoDialog* newer = OpenInfoDialog(session, nullptr);
  newer->SetDlgItemText(905, folder / "second");
  ASSERT_EQ(session.g_infoDialog, newer);
  menucommand("notes.txt", 32773);
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "first/in/notes.txt"}));
  delete newer;
  session.g_infoDialog = info;
}

}  // namespace
