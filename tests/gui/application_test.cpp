// The dialog program as a whole: its command-line runs (the file manager's
// commands among them) run in-process and end by returning, the log saved
// on leaving, and the built program started as the file manager starts it.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "archive/archiveoptions.h"
#include "gui/application.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "guitesting.h"
#include "shellext/contextcommands.h"
#include "shellext/shellexecute.h"
#include "support/tempfolder.h"

// Declared so that start() can copy this process's environment, variable by variable, into the
// child's environment.
extern char** environ;

namespace {

using Arguments = std::vector<std::string>;
namespace fs = std::filesystem;


// Searches every descendant widget of the window for the first whose "controlid" property equals
// the id, in findChildren order, and gives nullptr when none matches; callers cast the result
// without checking it.
QWidget* controlof(QWidget* window, int id) {
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->property("controlid").toInt() == id) return child;
  return nullptr;
}

// Runs the dialog program in-process on the fixture's session, its temporary folder and its dialog
// hook, so each test sees what the run showed and left on disk.
class ProgramTest : public EngineRunTest {
 protected:
  // The program started with `arguments` (after its name), in `folder`.
  void runprogram(Arguments arguments) {
    // The program's name goes first, as the program would receive it from a real start.
    arguments.insert(arguments.begin(), "kavrel");
    // The working folder given is the fixture's temporary folder, so relative outputs land there,
    // and every run is expected to end with InitInstance returning false.
    EXPECT_FALSE(ArchiverApp(session, arguments, folder.path().string()).InitInstance());
  }
  // As the file manager starts it: its parameter string split as the
  // program receives it.
  void runshellcommand(unsigned id, int kind, const std::string& path) {
    // The exact parameter string is put in the trace, so a failing command shows what the file
    // manager would have passed.
    SCOPED_TRACE(commandparameters(id, kind, {path}));
    // The single parameter string is cut into words the way the program receives it, so a path
    // with a space must survive as one word.
    runprogram(splitcommandline(commandparameters(id, kind, {path})));
  }
  // Closes the information window once the listing is over, as a user
  // would; `look` sees it first. Ends the program if it never gets there.
  void closeinfowindowwhenlisted(std::function<void(ArchiveInfoDialog&)> look) {
    // The timer has no parent and is removed through deleteLater in both ending branches, once the
    // window is looked at or once the tries run out.
    auto* timer = new QTimer;
    // Shared so that the count outlives each copy of the lambda and keeps growing across timeouts.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [this, timer, tries, look] {
      // Keeps waiting while the run is still going or the information window does not exist yet.
      if (session.RunInProgress() || session.g_infoDialog == nullptr) {
        // At one tick every 20 ms, 500 tries give the listing about ten seconds.
        if (++*tries > 500) {
          ADD_FAILURE() << "the listing never ended";
          // Ends the program so that the run returns and the test fails instead of hanging.
          session.EndProgram();
          timer->deleteLater();
        }
        return;
      }
      // The callback looks first, while the window is still open and filled.
      look(*session.g_infoDialog);
      // Rejecting the window dismisses it the way a user's close would.
      session.g_infoDialog->window()->reject();
      timer->deleteLater();
    });
    // This is set up before the run starts, because the ticks can only be served while the run
    // processes events.
    timer->start(20);
  }
  // Makes three files under src in two folders, src and src/sub; each text file is 34 bytes and
  // data.bin is 5003, so the total is 34 + 34 + 5003 = 5071 bytes.
  void makesource() {
    folder.write("src/notes.txt", "words words words and more words\r\n");
    folder.write("src/again.txt", "words words words and more words\r\n");
    folder.write("src/sub/data.bin", std::string(5000, '\x07') + "end");
  }
};

TEST_F(ProgramTest, CommandLineCreateAndExtractRunWithoutAWindowAndReturn) {
  makesource();
  runprogram({"-c1", folder / "a.kvz", folder / "src"});
  EXPECT_TRUE(fs::exists(folder / "a.kvz"));
  // The source is moved aside, so the extraction must recreate folder/src from the archive, and
  // the comparison is made against the moved copy.
  fs::rename(folder / "src", folder / "original");
  runprogram({"-d", folder / "a.kvz"});
  EXPECT_EQ(filetree(folder / "src"), filetree(folder / "original"));
  // hook.shown records every modal window and message the run opened.
  EXPECT_TRUE(hook.shown.empty()) << "no dialog, no message";
  EXPECT_FALSE(fs::exists(folder / "kavrel.log")) << "a command-line run keeps no log";
  EXPECT_EQ(session.g_progressDialog, nullptr) << "its progress window is gone";
}

TEST_F(ProgramTest, CommandLineViewKeepsTheInformationWindowUntilItIsClosed) {
  makesource();
  // Without option words, the first path is the archive to make and the second is what goes into
  // it.
  runprogram({folder / "a.kvz", folder / "src"});
  int rows = -1;
  std::string caption;
  // The closer must be set before the listing run starts, since that run only returns once the
  // information window is gone.
  closeinfowindowwhenlisted([&](ArchiveInfoDialog& info) {
    rows = info.m_fileList->GetItemCount();
    caption = info.GetWindowText();
    EXPECT_TRUE(info.window()->isVisible());
    EXPECT_TRUE(info.m_fileList->FullRowSelect());
    savescreenshot(info.window(), "program-view-window");
  });
  runprogram({"-es", "-v", "-d", folder / "a.kvz"});  // "-v" need not come first
  // There is one row for each of the three files.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(caption, "Kavrel Archive Information : " + folder / "a.kvz");
  EXPECT_TRUE(session.ProgramEnding());
  EXPECT_EQ(session.g_infoDialog, nullptr);
  // Listing makes neither the "kavrel" folder that "-es" would write into nor any file at the top
  // level.
  EXPECT_FALSE(fs::exists(folder / "kavrel"));
  EXPECT_FALSE(fs::exists(folder / "notes.txt")) << "listing extracts nothing";
}

// Every command of the file manager's menu for an ordinary selection makes
// an archive that its "Extract all files" command then restores; the
// header-only command makes the XML header alone.
TEST_F(ProgramTest, EveryCreateCommandOfTheFileManagerMakesAnArchiveItsExtractCommandRestores) {
  // Command 0 opens the main window, as another test shows, so the loop starts at 1.
  for (unsigned id = 1; id < ordinarycommands; ++id) {
    SCOPED_TRACE(id);
    // A fresh folder for each command keeps one command's archive from meeting the next one's.
    tempfolder place;
    place.write("src/notes.txt", "words words words and more words\r\n");
    place.write("src/sub/data.bin", std::string(5000, '\x07') + "end");
    std::string source = place / "src";
    runshellcommand(id, ordinaryselection, source);
    // Command 15 is only checked for leaving one of the two names; its output is not restored.
    if (id == 15) {
      EXPECT_TRUE(fs::exists(place / "src.kvz.xml") || fs::exists(place / "src.kvz"));
      continue;
    }
    // Whether an external XML header was made decides which extract command applies: the data file
    // kind for "src.ba", otherwise the archive kind for "src.kvz".
    bool external = fs::exists(place / "src.ba.xml");
    fs::rename(source, place / "original");
    if (external)
      runshellcommand(0, badatafile, place / "src.ba");
    else
      runshellcommand(0, kvzarchive, place / "src.kvz");
    EXPECT_EQ(filetree(source), filetree(place / "original"));
    // Ties the external form to commands 2 and 9 to 14 and to no others.
    EXPECT_EQ(external, id == 2 || (id >= 9 && id <= 14));
  }
  EXPECT_TRUE(hook.shown.empty());
}

TEST_F(ProgramTest, ArchiveCommandsOfTheFileManagerExtractFlatOrShowEachKind) {
  makesource();
  // "-h1" makes x.ba together with its header x.ba.xml, and all three of the cases below come from
  // this run and the next.
  runprogram({"-h1", folder / "x.ba", folder / "src"});
  runprogram({folder / "y.kvz", folder / "src"});
  struct Case {
    int kind;
    std::string path;
  } cases[] = {{kvzarchive, folder / "y.kvz"}, {xmlheader, folder / "x.ba.xml"}, {badatafile, folder / "x.ba"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The target folder is cleared each time, so the tree compared below holds only this case's
    // extraction.
    fs::remove_all(folder / "kavrel");
    runshellcommand(1, c.kind, c.path);  // "-es": every file into "kavrel"
    // Flat: data.bin from src/sub lands beside the text files, with no sub folder.
    EXPECT_EQ(filetree(folder / "kavrel"), (std::map<std::string, std::string>{
                                             {"notes.txt", folder.read("src/notes.txt")},
                                             {"again.txt", folder.read("src/again.txt")},
                                             {"data.bin", folder.read("src/sub/data.bin")}}));
    int rows = -1;
    closeinfowindowwhenlisted([&](ArchiveInfoDialog& info) { rows = info.m_fileList->GetItemCount(); });
    runshellcommand(2, c.kind, c.path);  // "-v"
    EXPECT_EQ(rows, 3);
  }
  EXPECT_TRUE(hook.shown.empty());
}

// The selection path has a space and does not exist; the test checks only that it reaches the
// window whole.
TEST_F(ProgramTest, OpenCommandShowsTheMainWindowWithTheSelection) {
  std::string field, title;
  bool toplevel = false;
  hook.script = {answer::inspect([&](QWidget* window) {
    field = qobject_cast<QLineEdit*>(controlof(window, 902))->text().toStdString();
    title = window->windowTitle().toStdString();
    toplevel = window->isWindow() && window->parentWidget() == nullptr;
    savescreenshot(window, "program-main-window");
    window->close();
  })};
  runshellcommand(0, ordinaryselection, "/home/me/My Files");
  // The field shows the selection with a "::" prefix in front of its path.
  EXPECT_EQ(field, "::/home/me/My Files");
  EXPECT_EQ(title, "Kavrel BETA");
  EXPECT_TRUE(toplevel);
  // Exactly one window is shown, and it is the main window's template.
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].templateid, 102);
  EXPECT_FALSE(fs::exists(folder / "kavrel.log")) << "the close box leaves without the log";
}

TEST_F(ProgramTest, SaveAndExitWritesTheLogsExactBytesIntoTheStartFolder) {
  makesource();
  fs::create_directories(folder / "elsewhere");
  std::string shown;
  hook.script = {answer::inspect([&](QWidget* window) {
    // Source field 902 takes the "::" prefix the program itself puts there (see the Open command
    // test).
    qobject_cast<QLineEdit*>(controlof(window, 902))->setText(QString::fromStdString("::" + (folder / "src")));
    qobject_cast<QLineEdit*>(controlof(window, 903))->setText(QString::fromStdString(folder / "elsewhere/a.kvz"));
    // The first click of 915 makes elsewhere/a.kvz from src, which is the "Archive:" part of the
    // log below.
    qobject_cast<QAbstractButton*>(controlof(window, 915))->click();
    qobject_cast<QAbstractButton*>(controlof(window, 915))->click();  // field empty now: nothing
    qobject_cast<QLineEdit*>(controlof(window, 902))->setText(QString::fromStdString("::" + (folder / "elsewhere/a.kvz")));
    qobject_cast<QLineEdit*>(controlof(window, 903))->setText(QString::fromStdString(folder / "restore"));
    // Button 921 restores the archive into "restore", and button idok then leaves with the log
    // saved.
    qobject_cast<QAbstractButton*>(controlof(window, 921))->click();
    qobject_cast<QAbstractButton*>(controlof(window, idok))->click();
  })};
  runprogram({});
  std::string log = folder.read("kavrel.log");
  // The log must hold exactly the create summary and then the decompress result, each opened by
  // CRLF; its figures are 3 files, 2 folders (src and sub) and 5071 bytes, while the archive's
  // byte count and the time taken vary, so they are matched as digits.
  std::regex expected(
      "\r\nArchive: " + folder / "elsewhere/a\\.kvz" + "\r\nFiles :     3  Folders :     2\tTotalFilesize 5071\tArchive Size 0\\.00 mb \\(\\d+ "
      "bytes\\)\tTime taken \\d+\\.\\d\\d seconds\t\r\nDecompress Completed\r\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
  EXPECT_EQ(filetree(folder / "restore/src"), filetree(folder / "src"));
}

TEST_F(ProgramTest, EscapeLeavesWithoutTheLogAndAFailedLogIsReported) {
  // Escape leaves the main window without saving the log.
  hook.script = {answer::escape()};
  runprogram({});
  EXPECT_FALSE(fs::exists(folder / "kavrel.log"));

  // A start folder that is gone by the time the user leaves.
  tempfolder gone;
  // The folder is made and then removed before the run, so the program starts in a folder that no
  // longer exists and cannot write its log there.
  std::string start = gone / "removed";
  fs::create_directories(start);
  hook.script = {answer::click(idok), answer::click(idok)};
  fs::remove(start);
  // The program is started directly rather than through runprogram, because its start folder
  // differs from the fixture's.
  EXPECT_FALSE(ArchiverApp(session, {"kavrel"}, start).InitInstance());
  // Of the three windows shown, the last must be the error box naming the log path under the
  // removed folder.
  ASSERT_EQ(hook.shown.size(), 3u);
  EXPECT_EQ(hook.shown[2].kind, ModalKind::MessageBox);
  EXPECT_EQ(hook.shown[2].caption, "Error message");
  EXPECT_NE(hook.shown[2].text.find(start + "/kavrel.log"), std::string::npos) << hook.shown[2].text;
}

// The built program, started as the file manager starts it: its own
// arguments reach the engine whole, even those that look like options of
// the window system, and it ends with exit code 0.
class BuiltProgramTest : public testing::Test {
 protected:
  tempfolder folder;

  // Spawns the built program in the temporary folder, waits for it and returns its exit code; it
  // gives -1 when the spawn fails and 128 plus the signal number when a signal ended the child.
  int start(const Arguments& arguments) {
    // The font library's caches outlive the program, which a leak check
    // of the sanitizer build would otherwise report.
    folder.write("lsan.supp", "leak:libfontconfig.so\n");
    // Any QT_QPA_PLATFORM already set is dropped, so offscreen is the only platform the child sees
    // and it needs no display.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
      if (!std::string_view(*variable).starts_with("QT_QPA_PLATFORM=")) environment.push_back(*variable);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("LSAN_OPTIONS=suppressions=" + (folder / "lsan.supp"));
    Arguments argv{"kavrel"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp, envp;
    // The pointers point into argv's and environment's own buffers, which stay alive until
    // posix_spawn returns.
    for (std::string& argument : argv) argp.push_back(argument.data());
    argp.push_back(nullptr);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the temporary folder, so relative names such as "a.kvz" resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    pid_t child = 0;
    int failed = posix_spawn(&child, KAVREL_PROGRAM, &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_F(BuiltProgramTest, RunsTheFileManagersCommandLinesAndWindowSystemLookalikesAsItsOwn) {
  // "-reverse" and "-style" are options that Qt's application class reads from the command line;
  // here they are file names that must reach the engine as such.
  folder.write("-reverse", "a file named like an option");
  folder.write("-style", "another");
  folder.write("fusion", "and its value");
  folder.write("src/notes.txt", "words words words\r\n");
  // Makes a stored archive of the three files named like options.
  EXPECT_EQ(start({"-nc", "a.kvz", "-reverse", "-style", "fusion"}), 0);
  EXPECT_EQ(start(splitcommandline(commandparameters(1, ordinaryselection, {folder / "src"}))), 0);
  // The originals are moved aside, so the two extractions must recreate them under their own
  // names.
  for (const char* name : {"-reverse", "-style", "fusion"}) fs::rename(folder / name, folder / (std::string(name) + ".was"));
  fs::rename(folder / "src", folder / "src.was");
  EXPECT_EQ(start({"-d", "a.kvz"}), 0);
  EXPECT_EQ(start(splitcommandline(commandparameters(0, kvzarchive, {folder / "src.kvz"}))), 0);
  for (const char* name : {"-reverse", "-style", "fusion"})
    EXPECT_EQ(folder.read(name), folder.read(std::string(name) + ".was")) << name;
  EXPECT_EQ(filetree(folder / "src"), filetree(folder / "src.was"));
}

// The file manager's own launcher finds the program by its installed name
// on the search path and starts it detached, with no terminal and no
// inherited files; the archive is placed once the run is complete.
TEST_F(BuiltProgramTest, TheFileManagersLauncherStartsItByName) {
  folder.write("src/notes.txt", "words words words\r\n");
  folder.write("src/sub/data.bin", std::string(3000, '\x05'));
  folder.write("lsan.supp", "leak:libfontconfig.so\n");
  const char* path = std::getenv("PATH");
  // The program's build folder is put first on the search path, so the launcher finds the built
  // program by name.
  std::string searchpath = fs::path(KAVREL_PROGRAM).parent_path().string() + ":" + (path != nullptr ? path : "");
  const char* lsan = std::getenv("LSAN_OPTIONS");
  std::string leakoptions = lsan != nullptr ? lsan : "";
  // The started program takes this process's environment.
  setenv("PATH", searchpath.c_str(), 1);
  setenv("LSAN_OPTIONS", ("suppressions=" + (folder / "lsan.supp")).c_str(), 1);
  std::string parameters = commandparameters(1, ordinaryselection, {folder / "src"});
  // A result above 32 means the launch succeeded, as with the Windows call of that name.
  EXPECT_GT(ShellExecuteA(nullptr, "open", dialogprogram, parameters.c_str(), nullptr, SW_SHOW), 32);
  // Both variables are put back as soon as the program has started, since it already holds its own
  // copy.
  path != nullptr ? setenv("PATH", path, 1) : unsetenv("PATH");
  lsan != nullptr ? setenv("LSAN_OPTIONS", leakoptions.c_str(), 1) : unsetenv("LSAN_OPTIONS");

  // Polls every 50 ms, up to 1200 times, which is a minute; the launch is detached, so nothing
  // else says when the run has ended.
  for (int wait = 0; wait < 1200 && !fs::exists(folder / "src.kvz"); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(folder / "src.kvz")) << "no archive within a minute";
  fs::rename(folder / "src", folder / "src.was");
  EXPECT_EQ(start({"-d", folder / "src.kvz"}), 0);
  EXPECT_EQ(filetree(folder / "src"), filetree(folder / "src.was"));
}

}  // namespace
