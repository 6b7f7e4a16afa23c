// The archive information window on real temporary archives: the listing
// fills both lists in their column orders, the Extract button runs the
// whole archive, and the window's other controls.
#include <QCoreApplication>
#include <QPointer>

#include "archive/archiveoptions.h"
#include "gui/dialogunits.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace {

// Reads each column heading by index, so the vector shows the order the list holds its columns in,
// whatever order they were inserted in.
std::vector<std::string> columntitles(const ListView& list) {
  std::vector<std::string> titles;
  for (int column = 0; column < list.GetColumnCount(); ++column) titles.push_back(list.GetColumnTitle(column));
  return titles;
}

// Collects one row's cell texts in column index order, so callers can pick a cell by its column
// number.
std::vector<std::string> rowtexts(const ListView& list, int row) {
  std::vector<std::string> texts;
  for (int column = 0; column < list.GetColumnCount(); ++column) texts.push_back(list.GetItemText(row, column));
  return texts;
}

// Each test gets a fresh temporary folder, a progress window the session reports runs to, and an
// information window opened before the test body starts.
class InfoWindowTest : public GuiTest {
 protected:
  tempfolder folder;
  ProgressDialog progress{session};
  // Held by a raw pointer: TearDown frees it only while the session still points at it.
  ArchiveInfoDialog* info = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    // The session is pointed at the progress window only once Create has succeeded; the ASSERT
    // ends SetUp early otherwise.
    ASSERT_TRUE(progress.Create());
    session.g_progressDialog = &progress;
    // The session records the opened window as g_infoDialog, which TearDown compares against
    // before deleting.
    info = OpenInfoDialog(session, nullptr);
  }
  void TearDown() override {
    if (session.g_infoDialog == info) delete info;
    // Destroyed before the base TearDown, which then flushes deferred deletions.
    progress.DestroyWindow();
    GuiTest::TearDown();
  }
  std::string run(std::vector<std::string> arguments) {
    // Puts the program name first, as a command line's first argument, so callers pass only
    // switches and paths.
    arguments.insert(arguments.begin(), "kavrel");
    return session.RunArchiver(arguments);
  }
  // Three files, one of them in a sub-folder and one a copy of another.
  void makearchive(const std::vector<std::string>& options = {}) {
    // Two identical 2000-byte files and one of 700 bytes make 4700 bytes in all, the Total Size
    // the listing test expects.
    folder.write("in/notes.txt", std::string(2000, 'n'));
    folder.write("in/copy.txt", std::string(2000, 'n'));
    folder.write("in/sub/data.bin", std::string(700, 'd'));
    std::vector<std::string> arguments = options;
    arguments.push_back(folder / "a.kvz");
    arguments.push_back(folder / "in");
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failed create.
    ASSERT_TRUE(run(arguments).starts_with("Archive: "));
  }
};

// Reading the titles back by index checks that the final order matches the screen, not the
// insertion order.
TEST_F(InfoWindowTest, ColumnsInsertedAtZeroStandInTheirOnScreenOrders) {
  EXPECT_EQ(columntitles(*info->m_fileList),
            (std::vector<std::string>{"Filename", "Type", "Path", "Size", "Compsize", "Security", "Mode", "Comptype",
                                      "Identity", "Attribute", "SWindow", "Pointer"}));
  EXPECT_EQ(columntitles(*info->m_headerList),
            (std::vector<std::string>{"Author", "Security", "Files", "Folders", "Total Size", "Total CompSize",
                                      "Extradds", "EOA Pointer", "Mode", "Headersize"}));
  // The Part's pixels in the list's font, never narrower than the heading.
  const QFont font = info->m_fileList->font();
  // Widths are compared with scaledcolumnwidth for the same font rather than fixed pixels, so the
  // check holds for whatever font the platform gives.
  EXPECT_EQ(info->m_fileList->columnWidth(0), scaledcolumnwidth(100, font)) << "Filename";
  EXPECT_EQ(info->m_fileList->columnWidth(1), scaledcolumnwidth(50, font)) << "Type";
  EXPECT_GE(scaledcolumnwidth(100, font), 100);
  EXPECT_EQ(info->GetWindowText(), "Kavrel Archive Information");
}

TEST_F(InfoWindowTest, ListingFillsTheHeaderRowAndARowPerEntryKeepingEachEntry) {
  makearchive({"-A:tester"});
  // -v fills the information window while -d decompresses; processEvents runs pending events
  // before the window is photographed and read.
  EXPECT_EQ(run({"-v", "-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  QCoreApplication::processEvents();
  savescreenshot(info->window(), "info-window-filled");

  EXPECT_EQ(info->GetWindowText(), "Kavrel Archive Information : " + folder / "a.kvz");
  EXPECT_TRUE(info->m_fileList->FullRowSelect()) << "-v selects whole rows";
  EXPECT_EQ(info->m_archivePath, folder / "a.kvz");
  EXPECT_EQ(info->m_dataPath, folder / "a.kvz");

  // One header row describes the archive as a whole.
  ASSERT_EQ(info->m_headerList->GetItemCount(), 1);
  std::vector<std::string> header = rowtexts(*info->m_headerList, 0);
  const std::string stored = folder.read("a.kvz");
  std::uint32_t headersize = 0;
  // Bytes 4 to 7 are read most significant first: bytes 00 00 01 2C give 300. A 1000-byte file
  // with that header size has 700 data bytes.
  for (int k = 4; k < 8; ++k) headersize = headersize << 8 | static_cast<unsigned char>(stored[k]);
  const std::string datasize = std::to_string(stored.size() - headersize);
  // The author comes from -A:tester. There are 3 files and 2 folders (in and in/sub), 4700 bytes
  // in all, and the data size appears twice.
  EXPECT_EQ(header, (std::vector<std::string>{"tester", "0", "3", "2", "4700", datasize, "0", datasize, "1",
                                              std::to_string(headersize)}));

  // The stored count, the list's items and m_rows must all agree: one row per entry, the copy
  // included.
  ASSERT_EQ(info->m_rowCount, 3);
  ASSERT_EQ(info->m_fileList->GetItemCount(), 3);
  ASSERT_EQ(info->m_rows.size(), 3u);
  // In the order of the folder search: copy.txt, notes.txt (its copy's
  // first), then the sub-folder.
  const struct {
    const char* name;
    const char* type;
    const char* path;
    const char* size;
  } want[] = {{"copy.txt", "txt", "\\in\\", "2000"},
              {"notes.txt", "txt", "\\in\\", "2000"},
              {"data.bin", "bin", "\\in\\sub\\", "700"}};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // m_rows keeps the parsed entry behind each row. Compression-dependent columns are therefore
    // checked against the entry's own fields, not fixed numbers.
    const fileentry& entry = info->m_rows[row].entry;
    std::vector<std::string> texts = rowtexts(*info->m_fileList, row);
    EXPECT_EQ(entry.filename, want[row].name);
    EXPECT_EQ(texts[0], want[row].name);
    EXPECT_EQ(texts[1], want[row].type);
    EXPECT_EQ(texts[2], want[row].path);
    EXPECT_EQ(texts[3], want[row].size);
    EXPECT_EQ(texts[4], std::to_string(entry.compressedsize));
    EXPECT_EQ(texts[5], "0");
    EXPECT_EQ(texts[6], "1");
    EXPECT_EQ(texts[7], std::to_string(entry.flags));
    // Attributes are held as separate characters and shown joined: R, -, -, A becomes "R--A".
    EXPECT_EQ(texts[9], std::string(entry.attributes.begin(), entry.attributes.end()));
    EXPECT_EQ(texts[10], std::to_string(entry.window));
    EXPECT_EQ(texts[11], std::to_string(entry.filepointer));
  }
  EXPECT_EQ(rowtexts(*info->m_fileList, 0)[8], "5") << "the first copy's data is stored here: files + 2";
  EXPECT_EQ(rowtexts(*info->m_fileList, 1)[8], "0") << "a copy names the first";
}

TEST_F(InfoWindowTest, EntryTextsShowNumbersAsTheConsoleDoes) {
  // Built by hand rather than read from an archive, so extreme values can be fed to entrycolumns
  // without any window.
  fileentry entry;
  entry.filename = "big.iso";
  entry.filetype = "iso";
  entry.path = "\\";
  // 0xFFFFFFF0 must appear as "-16", so the size column shows a signed 32-bit number; noidentity
  // shows as "-1".
  entry.filesize = 0xFFFFFFF0u;
  entry.identity = noidentity;
  // The pointer 0x123456789 must show whole as 4886718345, so the pointer column keeps all 64
  // bits.
  entry.filepointer = 0x123456789ull;
  entry.attributes = {'R', '-', '-', 'A'};
  entry.window = 65536;
  entry.flags = 10;
  EXPECT_EQ(entrycolumns(entry), (std::array<std::string, 12>{"big.iso", "iso", "\\", "-16", "0", "0", "0", "10",
                                                              "-1", "R--A", "65536", "4886718345"}));
}

TEST_F(InfoWindowTest, XmlHeaderListingKeepsTheHeaderAndItsDataFile) {
  folder.write("in/a.txt", "alpha");
  // -h1 writes the header to x.ba.xml beside the data file x.ba. Listing the .xml records each
  // file under its own path.
  run({"-h1", folder / "x.ba", folder / "in"});
  EXPECT_EQ(run({"-v", "-de", folder / "x.ba.xml"}), "Decompressed Completed\r\n");
  EXPECT_EQ(info->m_archivePath, folder / "x.ba.xml");
  EXPECT_EQ(info->m_dataPath, folder / "x.ba");
  EXPECT_EQ(info->m_rowCount, 1);
}

TEST_F(InfoWindowTest, ExtractButtonRunsTheWholeArchiveWithTheWindowsChoices) {
  makearchive();
  run({"-v", "-d", folder / "a.kvz"});
  // The source folder is removed, so each extraction below must recreate the files rather than
  // find them left over from creation.
  std::filesystem::remove_all(folder / "in");
  // With no shared progress window, the button's run must open one of its own.
  session.g_progressDialog = nullptr;  // the button's run makes its own

  clickbutton(*info, 919);  // "/kavrel"
  // The radio button sets m_extractType: 1 here for the kavrel folder, 0 further down for beside
  // the archive.
  EXPECT_EQ(info->m_extractType, 1);
  clickbutton(*info, 922);
  // With type 1, the entry in/sub/data.bin lands as kavrel/data.bin, without its stored path, and
  // in stays absent.
  EXPECT_EQ(folder.read("kavrel/data.bin"), std::string(700, 'd'));
  EXPECT_FALSE(std::filesystem::exists(folder / "in"));
  EXPECT_EQ(session.g_progressDialog, nullptr) << "its own progress window is gone";

  clickbutton(*info, 918);  // "/here"
  EXPECT_EQ(info->m_extractType, 0);
  clickbutton(*info, 922);
  EXPECT_EQ(folder.read("in/sub/data.bin"), std::string(700, 'd'));

  // With a folder typed into field 905, the next run goes there and keeps the stored paths, giving
  // chosen/in/sub/data.bin.
  info->SetDlgItemText(905, folder / "chosen");
  clickbutton(*info, 922);
  EXPECT_EQ(folder.read("chosen/in/sub/data.bin"), std::string(700, 'd'));
  EXPECT_EQ(session.g_extractBaseFolder, "") << "the window's folder served its run alone";
  EXPECT_FALSE(session.ProgramEnding());
}

TEST_F(InfoWindowTest, ExtractButtonsProgressWindowStandsOverTheWindow) {
  makearchive();
  run({"-v", "-d", folder / "a.kvz"});
  session.g_progressDialog = nullptr;
  QWidget* parent = nullptr;
  // The inspect step runs while the first modal is up and records the progress window's parent at
  // that moment. The click then answers the modal raised because the files still exist.
  hook.script = {answer::inspect([&](QWidget*) { parent = session.g_progressDialog->window()->parentWidget(); }),
                 answer::click(900)};  // the first file is there: no to all
  clickbutton(*info, 922);
  EXPECT_EQ(parent, info->window());
}

TEST_F(InfoWindowTest, ExtractButtonReadsAnXmlHeaderThroughItsRoad) {
  folder.write("in/a.txt", "alpha");
  run({"-h1", folder / "x.ba", folder / "in"});
  run({"-v", "-de", folder / "x.ba.xml"});
  std::filesystem::remove_all(folder / "in");
  // The fixture's progress window is still set here, and the data is found through the data path
  // recorded from the header.
  clickbutton(*info, 922);
  EXPECT_EQ(folder.read("in/a.txt"), "alpha");
}

TEST_F(InfoWindowTest, ExtractWithNothingListedRunsNothing) {
  session.g_progressDialog = nullptr;
  // No archive has been listed in this test, so the button has nothing to extract.
  clickbutton(*info, 922);
  EXPECT_TRUE(hook.shown.empty());
  EXPECT_EQ(session.g_progressDialog, nullptr);
}

TEST_F(InfoWindowTest, HelpOpensTheManualBesideTheProgramAndAboutShowsItsBox) {
  clickbutton(*info, 923);
  ASSERT_EQ(hook.opened.size(), 1u);
  // Compared against the running binary's folder, so the check holds wherever the build tree lies.
  EXPECT_EQ(hook.opened[0], QCoreApplication::applicationDirPath().toStdString() + "/kavrel.pdf")
      << "the manual beside the program in the build tree";
  EXPECT_EQ(hook.opened[0].front(), '/') << "an absolute path, whatever the program was started as";

  // The scripted OK closes the About box, and its template id tells which box was shown.
  hook.script = {answer::click(idok)};
  clickbutton(*info, 901);
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].templateid, 161);
}

TEST_F(InfoWindowTest, ChangeExtractPathTakesTheChosenFolderOrEmptiesTheField) {
  // The chooser is answered with the temp folder's path, which lands in field 905; an escape
  // afterwards empties the field instead of keeping the old path.
  hook.script = {answer::choose(folder.path().string())};
  clickbutton(*info, 900);
  EXPECT_EQ(info->GetDlgItemText(905), folder.path().string());
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].caption, "Choose a folder");

  hook.script = {answer::escape()};
  clickbutton(*info, 900);
  EXPECT_EQ(info->GetDlgItemText(905), "");
}

TEST_F(InfoWindowTest, ClosingEndsACommandLineRunAndFreesAnInteractiveWindow) {
  // When started with arguments, closing ends the program but only hides the window object.
  session.SetStartedWithArguments(true);
  info->window()->close();
  EXPECT_TRUE(session.ProgramEnding());
  EXPECT_EQ(session.g_infoDialog, info) << "kept: the program ends with it";
  EXPECT_FALSE(info->window()->isVisible());

  session.SetStartedWithArguments(false);
  ArchiveInfoDialog* second = OpenInfoDialog(session, nullptr);
  ASSERT_EQ(session.g_infoDialog, second);
  // QPointer turns null once Qt deletes the window, so checking it after flushing deferred
  // deletions proves the close freed it.
  QPointer<QDialog> window = second->window();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(session.g_infoDialog, nullptr) << "the closed window is freed";
  // Points the session back at the first window so TearDown, which deletes only the window the
  // session holds, frees it.
  session.g_infoDialog = info;
}

TEST_F(InfoWindowTest, NoControlStartsAnythingWhileARunIsInProgress) {
  makearchive();
  run({"-v", "-d", folder / "a.kvz"});
  std::filesystem::remove_all(folder / "in");
  info->m_fileList->SelectItem(0);
  // While the guard lives, a run counts as in progress. Every button, command, entry run, right
  // click and close below must then do nothing.
  RunGuard running(session);
  for (int control : {922, 900, 923, 901}) clickbutton(*info, control);
  for (int command : {entrycommand::extractfile, entrycommand::extractfolder, entrycommand::extracttree,
                      entrycommand::run})
    info->RunCommand(command);
  info->RunEntry();
  info->OnListRightClick(0, 0);
  info->window()->close();
  // The close is refused, so the window is still shown.
  EXPECT_TRUE(info->window()->isVisible());
  EXPECT_TRUE(hook.shown.empty());
  EXPECT_TRUE(hook.opened.empty());
  // The removed source folder was not recreated, so no extraction ran.
  EXPECT_FALSE(std::filesystem::exists(folder / "in"));
}

}  // namespace
