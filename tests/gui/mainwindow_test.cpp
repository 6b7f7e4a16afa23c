// The main window on its real widgets: the argument vectors its three run
// buttons build from the form, what each run leaves in the form and the
// log, the choosers, and a create-then-extract round trip through the
// controls alone.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <map>

#include "archive/archiveoptions.h"
#include "gui/infodialog.h"
#include "gui/mainwindow.h"
#include "gui/programfiles.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace {

using Arguments = std::vector<std::string>;

// What a run was handed, and the progress window it found.
struct RecordedRun {
  Arguments arguments;
  // True only when session.g_progressDialog was open at the call; the two fields below are copied
  // from it then and stay -1 and "" otherwise.
  bool progresswindow = false;
  int encryptnames = -1;
  std::string extractfolder;
};

// The main window with a recorder in place of the engine: each run answers
// the next of `summaries` (or "summary N"), and `duringrun` acts while the
// run is in progress.
class RecordingMainDialog : public MainDialog {
 public:
  using MainDialog::MainDialog;
  // One record per RunArchiver call, in call order.
  std::vector<RecordedRun> runs;
  // Run n answers summaries[n-1] while there is one: with two summaries, the third run answers
  // "summary 3".
  std::vector<std::string> summaries;
  // Called inside the run while the RunGuard still marks it, so clicks made here meet a run in
  // progress.
  std::function<void()> duringrun;

 protected:
  // Records the call instead of running the engine; the guard is taken first so it spans the
  // recording, the duringrun callback and the returned summary.
  std::string RunArchiver(const Arguments& arguments) override {
    RunGuard guard(session());  // as the engine's main marks its run
    RecordedRun run;
    run.arguments = arguments;
    if (session().g_progressDialog != nullptr && session().g_progressDialog->IsOpen()) {
      run.progresswindow = true;
      run.encryptnames = session().g_progressDialog->m_encryptNames;
      run.extractfolder = session().g_progressDialog->m_extractFolder;
    }
    runs.push_back(run);
    if (duringrun) duringrun();
    return runs.size() <= summaries.size() ? summaries[runs.size() - 1] : "summary " + std::to_string(runs.size());
  }
};

// qobject_cast gives null when the control is not a line edit, which settext turns into a failed
// assertion naming the id.
QLineEdit* edit(Dialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }

void settext(Dialog& dialog, int id, const std::string& text) {
  QLineEdit* field = edit(dialog, id);
  ASSERT_NE(field, nullptr) << id;
  field->setText(QString::fromStdString(text));
}

// Clicking selects a radio; on a check box it would toggle, which is why fill sets the box
// directly.
void check(Dialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// The form as a user fills it: radios by their control numbers.
struct Form {
  std::string files{};
  // Header radios: 906 gives -h0, 907 gives -h1 (external), 908 gives -xmlon.
  int header = 906;
  // Compression radios: 909 gives -c0, then 910 -c1, 911 -m1, 912 -d1, 913 -SEL and 914 -nc.
  int compression = 909;
  std::string author{}, passphrase{}, filter{}, output{};
  // Extraction radio 918 adds no word; 919 adds -es.
  int extracttype = 918;
  bool encryptnames = false;
};

// Every control is set on every call, so a case never inherits a value from the case before.
void fill(Dialog& dialog, const Form& form) {
  settext(dialog, 902, form.files);
  check(dialog, form.header);
  check(dialog, form.compression);
  settext(dialog, 905, form.author);
  settext(dialog, 917, form.passphrase);
  settext(dialog, 916, form.filter);
  settext(dialog, 903, form.output);
  check(dialog, form.extracttype);
  auto* box = qobject_cast<QCheckBox*>(dialog.GetDlgItem(1040));
  ASSERT_NE(box, nullptr);
  box->setChecked(form.encryptnames);
}

// Each test gets a fresh recording window, created and shown, with no engine behind it.
class MainWindowTest : public GuiTest {
 protected:
  RecordingMainDialog window{session, Arguments{"kavrel"}};

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(window.Create());
    window.ShowWindow(true);
  }
  void TearDown() override {
    window.DestroyWindow();
    // The information windows View Info opened.
    while (session.g_infoDialog != nullptr) delete session.g_infoDialog;
    GuiTest::TearDown();
  }
  // The one run the last click made.
  Arguments onlyrun() {
    EXPECT_EQ(window.runs.size(), 1u);
    // With no run, the empty vector fails the comparison instead of calling back() on an empty
    // list.
    return window.runs.empty() ? Arguments{} : window.runs.back().arguments;
  }
};

// Items are split on "::": the field must start with it and be longer than three characters, and
// empty items between separators are dropped.
TEST(FileField, ItemsFollowEachLeadingSeparatorAndEmptyOnesAreSkipped) {
  struct Case {
    std::string field;
    Arguments items;
  } cases[] = {
      {R"(::C:\a::C:\b)", {R"(C:\a)", R"(C:\b)"}},
      {"::/home/me/a b::/tmp/c", {"/home/me/a b", "/tmp/c"}},
      {R"(C:\a::C:\b)", {}},  // no leading "::": nothing
      {"", {}},
      {"::a", {}},  // 3 characters or fewer: nothing
      {"::ab", {"ab"}},
      {"::::a", {"a"}},
      {"::a::::b::", {"a", "b"}},
      {"::a::", {"a"}},
      {":::a", {":a"}},  // the item runs to the next "::" after the separator
      {"::a:b::c", {"a:b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFieldItems(c.field), c.items) << c.field;
}

// For example, header 906 and compression 909 with author "x" give -h0, -c0 and -A:x, then each
// item as its own argument.
TEST_F(MainWindowTest, CreateBuildsItsVectorFromTheForm) {
  struct Case {
    Form form;
    Arguments expected;
  } cases[] = {
      {{.files = R"(::C:\a::C:\b)", .author = "x"}, {"kavrel", "-h0", "-c0", "-A:x", R"(C:\a)", R"(C:\b)"}},
      // External: no compression word, whatever the radios show.
      {{.files = "::/in", .header = 907, .compression = 914}, {"kavrel", "-h1", "/in"}},
      {{.files = "::/in", .header = 908, .compression = 910}, {"kavrel", "-xmlon", "-c1", "/in"}},
      {{.files = "::/in", .compression = 911}, {"kavrel", "-h0", "-m1", "/in"}},
      {{.files = "::/in", .compression = 912}, {"kavrel", "-h0", "-d1", "/in"}},
      {{.files = "::/in", .compression = 913}, {"kavrel", "-h0", "-SEL", "/in"}},
      {{.files = "::/in", .compression = 914}, {"kavrel", "-h0", "-nc", "/in"}},
      // Each value its own argument, in the order author, passphrase, filter,
      // then the output path ahead of the items.
      {{.files = "::/in::/more", .author = "me two", .passphrase = "se cret", .filter = "txt", .output = "/out/a.kvz"},
       {"kavrel", "-h0", "-c0", "-A:me two", "-p:se cret", "-ft:txt", "/out/a.kvz", "/in", "/more"}},
      // Extraction's choices are not create words.
      {{.files = "::/in", .extracttype = 919}, {"kavrel", "-h0", "-c0", "/in"}},
  };
  for (const Case& c : cases) {
    // The trace names the case, since all cases share one window.
    SCOPED_TRACE(c.form.files + " " + std::to_string(c.form.header) + " " + std::to_string(c.form.compression));
    window.runs.clear();
    fill(window, c.form);
    clickbutton(window, 915);
    EXPECT_EQ(onlyrun(), c.expected);
  }
}

// A list starting with a name ending in lowercase "xml" is extracted with -de and any other with
// -d; "::a" yields neither word nor path. The output path never enters the vector.
TEST_F(MainWindowTest, ExtractBuildsItsVectorAndNamesTheOutputPathAsItsFolder) {
  struct Case {
    Form form;
    Arguments expected;
  } cases[] = {
      {{.files = R"(::C:\x\arc.xml::D:\y\arc.ba)"}, {"kavrel", "-de", R"(C:\x\arc.xml)", R"(D:\y\arc.ba)"}},
      {{.files = R"(::C:\x\arc.kvz)"}, {"kavrel", "-d", R"(C:\x\arc.kvz)"}},
      {{.files = R"(::C:\x\arc.XML)"}, {"kavrel", "-d", R"(C:\x\arc.XML)"}},  // case counts
      {{.files = "::/a.ba.xml"}, {"kavrel", "-de", "/a.ba.xml"}},
      {{.files = "::ab"}, {"kavrel", "-d", "ab"}},  // a name shorter than "xml"
      {{.files = "::/a.kvz", .passphrase = "pw", .filter = "doc", .extracttype = 919},
       {"kavrel", "-es", "-ft:doc", "-p:pw", "-d", "/a.kvz"}},
      // Create's choices are not extraction words.
      {{.files = "::/a.kvz", .header = 907, .compression = 914, .author = "me"}, {"kavrel", "-d", "/a.kvz"}},
      // Too short to name an archive: the run still goes, with no path.
      {{.files = "::a"}, {"kavrel"}},
      {{.files = "", .filter = "doc"}, {"kavrel", "-ft:doc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.files);
    window.runs.clear();
    Form form = c.form;
    // The same output path in every case must reach the progress window's extraction folder, not
    // the argument vector.
    form.output = "/restore/here";
    fill(window, form);
    clickbutton(window, 921);
    EXPECT_EQ(onlyrun(), c.expected);
    ASSERT_FALSE(window.runs.empty());
    EXPECT_TRUE(window.runs.back().progresswindow);
    EXPECT_EQ(window.runs.back().extractfolder, "/restore/here");
  }
}

// Encrypt Filenames reaches the progress window as 1 only with the box ticked and a passphrase
// typed: ("", ticked) gives 0, ("pw", ticked) gives 1, ("pw", unticked) gives 0.
TEST_F(MainWindowTest, EncryptNamesReachesTheProgressWindowOnlyWithAPassphrase) {
  struct Case {
    std::string passphrase;
    bool box;
    int seen;
  } cases[] = {{"", true, 0}, {"pw", true, 1}, {"pw", false, 0}};
  for (const Case& c : cases) {
    window.runs.clear();
    fill(window, {.files = "::/in", .passphrase = c.passphrase, .encryptnames = c.box});
    clickbutton(window, 915);
    ASSERT_EQ(window.runs.size(), 1u);
    EXPECT_TRUE(window.runs[0].progresswindow);
    EXPECT_EQ(window.runs[0].encryptnames, c.seen) << c.passphrase << c.box;
    EXPECT_EQ(window.runs[0].extractfolder, "") << "a create run names no extraction folder";
  }
}

TEST_F(MainWindowTest, RunsLogTheirSummariesAndEmptyTheFileFieldKeepingTheRest) {
  // The third summary already ends in CR LF; the first two do not.
  window.summaries = {"first summary", "second\tsummary", "Decompress Completed\r\n"};
  fill(window, {.files = "::/in", .header = 907, .compression = 912, .output = "/out/a.kvz"});
  clickbutton(window, 915);
  EXPECT_EQ(window.GetDlgItemText(902), "");
  fill(window, {.files = "::/more", .header = 907, .compression = 912, .output = "/out/a.kvz"});
  clickbutton(window, 915);
  window.UpdateData(true);
  // Each summary is appended after a CR LF of its own, and a tab inside a summary is kept.
  EXPECT_EQ(window.m_log, "\r\nfirst summary\r\nsecond\tsummary");
  EXPECT_EQ(window.GetDlgItemText(902), "");
  EXPECT_EQ(window.m_outputPath, "/out/a.kvz");
  // Radio indexes count from the first radio of each group: 907 - 906 = 1 for the header, 912 -
  // 909 = 3 for compression.
  EXPECT_EQ(window.m_header, 1);
  EXPECT_EQ(window.m_compression, 3);

  // A line the user typed into the log stays, its line end as CR LF.
  auto* log = qobject_cast<QPlainTextEdit*>(window.GetDlgItem(924));
  ASSERT_NE(log, nullptr);
  // appendPlainText starts a new line, which the window stores with a CR LF like the rest of the
  // log.
  log->appendPlainText("typed");
  settext(window, 902, "::/a.kvz");
  clickbutton(window, 921);
  window.UpdateData(true);
  EXPECT_EQ(window.m_log, "\r\nfirst summary\r\nsecond\tsummary\r\ntyped\r\nDecompress Completed\r\n");
  EXPECT_EQ(window.runs.size(), 3u);
  savescreenshot(window.window(), "main-window-after-runs");
}

// Each field is either too short or lacks the leading "::", so it yields no items, and Create must
// start no run.
TEST_F(MainWindowTest, CreateWithAShortFieldDoesNothing) {
  for (std::string field : {"", "::a", "abc"}) {
    fill(window, {.files = field});
    clickbutton(window, 915);
    EXPECT_TRUE(window.runs.empty()) << field;
    EXPECT_EQ(window.GetDlgItemText(902), field) << "the field stays";
    EXPECT_EQ(window.GetDlgItemText(924), "") << "nothing logged";
  }
}

TEST_F(MainWindowTest, ViewInfoOpensANewWindowPerClickAndLogsNothing) {
  fill(window, {.files = "::/x/a.xml::/y/a.ba", .passphrase = "pw", .filter = "txt"});
  clickbutton(window, 920);
  ArchiveInfoDialog* first = session.g_infoDialog;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->window()->isVisible());
  // The passphrase field never reaches View Info's vector, though the filter does.
  EXPECT_EQ(onlyrun(), (Arguments{"kavrel", "-v", "-ft:txt", "-de", "/x/a.xml", "/y/a.ba"})) << "no passphrase word";
  EXPECT_EQ(window.GetDlgItemText(902), "::/x/a.xml::/y/a.ba");
  EXPECT_EQ(window.GetDlgItemText(924), "");

  // A short field: a window, but no run.
  settext(window, 902, "::a");
  clickbutton(window, 920);
  // A second click opens a second window even when no run follows, and leaves the first one open.
  EXPECT_NE(session.g_infoDialog, first);
  EXPECT_TRUE(first->window()->isVisible()) << "the earlier window stays";
  EXPECT_EQ(window.runs.size(), 1u);
  // The test deletes the first window itself; TearDown deletes windows only through
  // session.g_infoDialog.
  delete first;
}

// 300 items, each its own argument, in field order.
TEST_F(MainWindowTest, ArgumentVectorsGrowWithTheField) {
  std::string field;
  Arguments expected{"kavrel", "-h0", "-c0"};
  for (int k = 0; k < 300; ++k) {
    field += "::/in/" + std::to_string(k);
    expected.push_back("/in/" + std::to_string(k));
  }
  fill(window, {.files = field});
  clickbutton(window, 915);
  EXPECT_EQ(onlyrun(), expected);
}

TEST_F(MainWindowTest, NothingStartsWhileARunIsInProgress) {
  fill(window, {.files = "::/in"});
  // Called from inside the recorded run, so each click meets a run in progress.
  window.duringrun = [this] {
    // Create, Extract, View Info, both Files choosers, the output chooser, Help, About and OK.
    for (int id : {915, 921, 920, 900, 901, 904, 922, 923, idok}) clickbutton(window, id);
    window.window()->reject();  // Escape and the close box
  };
  clickbutton(window, 915);
  // Only the run that was already going is recorded.
  EXPECT_EQ(window.runs.size(), 1u);
  EXPECT_TRUE(hook.shown.empty()) << "no chooser, About box or message";
  EXPECT_TRUE(hook.opened.empty()) << "no manual";
  EXPECT_EQ(session.g_infoDialog, nullptr);
  EXPECT_TRUE(window.window()->isVisible()) << "neither OK nor Cancel ended the window";
}

TEST_F(MainWindowTest, ChoosersFillTheFileFieldAndTheOutputPath) {
  tempfolder folder;
  folder.write("one.txt", "1");
  folder.write("sub/two.txt", "2");
  settext(window, 902, "::typed");
  // Answers are used in click order: the file chooser picks one.txt and is then cancelled, and the
  // folder chooser picks sub and is then cancelled.
  hook.script = {answer::choose(folder / "one.txt"), answer::escape(), answer::choose(folder / "sub"),
                 answer::escape()};
  clickbutton(window, 900);
  clickbutton(window, 900);  // cancelled: nothing changes
  clickbutton(window, 901);
  clickbutton(window, 901);
  // Each pick is appended to the typed text behind its own "::".
  EXPECT_EQ(window.GetDlgItemText(902), "::typed::" + (folder / "one.txt") + "::" + (folder / "sub"));
  ASSERT_EQ(hook.shown.size(), 4u);
  EXPECT_EQ(hook.shown[0].kind, ModalKind::FileChooser);
  EXPECT_EQ(hook.shown[2].kind, ModalKind::FolderChooser);
  EXPECT_EQ(hook.shown[2].caption, "Choose a folder");

  hook.script = {answer::choose(folder / "sub"), answer::escape()};
  // The output path chooser replaces field 903 rather than appending to it.
  clickbutton(window, 904);
  EXPECT_EQ(window.GetDlgItemText(903), folder / "sub");
  clickbutton(window, 904);
  EXPECT_EQ(window.GetDlgItemText(903), "") << "a cancelled chooser empties the output path";
  EXPECT_EQ(hook.shown.back().caption, "Choose a folder");
}

TEST_F(MainWindowTest, HelpOpensTheManualBesideTheProgramAndAboutShowsItsBox) {
  clickbutton(window, 922);
  // The manual is looked for as kavrel.pdf in the program's own folder.
  EXPECT_EQ(hook.opened, Arguments{QCoreApplication::applicationDirPath().toStdString() + "/kavrel.pdf"});
  hook.script = {answer::click(idok)};
  clickbutton(window, 923);
  ASSERT_EQ(hook.shown.size(), 1u);
  // Template 161 is the About box, which the script closes with OK.
  EXPECT_EQ(hook.shown[0].templateid, 161);
}

// The labels under the icon buttons mark a letter each: Alt with it
// presses the button above.
TEST_F(MainWindowTest, AltWithEachLabelsLetterPressesItsButton) {
  QApplication::setActiveWindow(window.window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.window()));
  hook.script = {answer::click(idok)};
  QTest::keyClick(window.window(), Qt::Key_A, Qt::AltModifier);
  // Alt+A is About; the shortcut arrives through the event loop, so the test waits up to 10
  // seconds for the box.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !hook.shown.empty(); }, 10000));
  EXPECT_EQ(hook.shown.back().templateid, 161) << "the About box";
  struct Case {
    Qt::Key letter;
    const char* word;  // the run's first option word
  } cases[] = {{Qt::Key_C, "-h0"}, {Qt::Key_E, "-d"}, {Qt::Key_V, "-v"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    fill(window, {.files = "::/in/a.kvz"});
    std::size_t before = window.runs.size();
    QApplication::setActiveWindow(window.window());  // a window the last run opened took it
    QTest::keyClick(window.window(), c.letter, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.runs.size() > before; }, 10000));
    EXPECT_EQ(window.runs.back().arguments.at(1), c.word);
  }
}

TEST_F(MainWindowTest, EveryControlHasItsTipInLinesNoWiderThan500Pixels) {
  const std::pair<int, const char*> tips[] = {
      {902, "To Create an archive : Select files and folders each separated by ::\nTo Extract from archive : \n[1] "
            "Select .kvz file\n[2] Select .xml followed by .ba(optional if path is different)"},
      {919, "Extract Files in \\Kavrel\\ without any folders"},
      {1, "Saves all processed information in Kavrel.LOG file in the current path"},
      {910, "Compress File with QRT only without dictionary,sliding window or frequency trees\n[least memory "
            "consumption]"},
  };
  // Line breaks added for the width stand where blanks were.
  auto words = [](QString text) { return text.replace('\n', ' ').simplified(); };
  for (const auto& [id, text] : tips)
    EXPECT_EQ(words(window.GetDlgItem(id)->toolTip()), words(text)) << id;
  // Widths are measured in the tooltip font, one line at a time.
  QFontMetrics metrics(QToolTip::font());
  int tipped = 0;
  // 24 controls in all, covering the edits, radios, check box, log, buttons and control 1; each
  // must have a tip.
  for (int id : {902, 903, 905, 1040, 906, 907, 908, 918, 919, 916, 917, 924, 1, 915, 921, 920, 922, 923, 909, 910,
                 911, 912, 913, 914}) {
    QString tip = window.GetDlgItem(id)->toolTip();
    tipped += !tip.isEmpty();
    for (const QString& line : tip.split('\n'))
      EXPECT_LE(metrics.horizontalAdvance(line), 500) << id << " " << line.toStdString();
  }
  EXPECT_EQ(tipped, 24);
  EXPECT_TRUE(window.m_toolTip);
}

// -PROMPT followed by paths fills the field with each path behind "::"; with no path the field
// stays empty.
TEST_F(MainWindowTest, PromptFillsTheFileFieldWithItsPaths) {
  struct Case {
    Arguments arguments;
    std::string field;
  } cases[] = {
      {{"kavrel", "-PROMPT"}, ""},
      {{"kavrel", "-PROMPT", R"(C:\f)"}, R"(::C:\f)"},
      // Every path of the selection the file manager passed.
      {{"kavrel", "-PROMPT", "/a b/one", "/two"}, "::/a b/one::/two"},
  };
  for (const Case& c : cases) {
    MainDialog prompted(session, c.arguments);
    ASSERT_TRUE(prompted.Create());
    EXPECT_EQ(prompted.GetDlgItemText(902), c.field);
    EXPECT_TRUE(prompted.m_toolTip) << "interactive";
    // A window built from -PROMPT must not count as started with arguments.
    EXPECT_FALSE(session.StartedWithArguments()) << "closing an information window leaves this program running";
    prompted.DestroyWindow();
  }
}

// The real engine behind the controls: a folder archived, then extracted
// elsewhere, both through choosers and buttons alone, with either header.
using MainWindowRoundTrip = EngineRunTest;


// The three cases cover both header kinds and compressions 909, 913 and 914; the extract step
// picks the .xml file for the external header and the .kvz otherwise.
TEST_F(MainWindowRoundTrip, AFolderArchivedAndExtractedThroughTheControlsComesBackWhole) {
  folder.write("src/notes.txt", "some words, some words, some more words\r\n");
  folder.write("src/copy.txt", "some words, some words, some more words\r\n");
  folder.write("src/deep/er/data.bin", std::string(70000, '\x01') + "tail");
  folder.write("src/empty.dat", "");
  folder.write("single.txt", "a lone file");
  struct Case {
    int header;
    int compression;
    std::string archive;  // what the Files chooser picks to extract
  } cases[] = {{906, 909, "a.kvz"}, {907, 913, "b.kvz.xml"}, {906, 914, "c.kvz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    MainDialog window(session, Arguments{"kavrel"});
    ASSERT_TRUE(window.Create());
    window.ShowWindow(true);
    // The archive name is the text before the first dot plus ".kvz", so "b.kvz.xml" gives "b.kvz".
    std::string name = c.archive.substr(0, c.archive.find('.')) + ".kvz";
    check(window, c.header);
    check(window, c.compression);
    settext(window, 903, folder / name);
    // The folder chooser (901) takes src and the file chooser (900) takes single.txt, matching the
    // click order below.
    hook.script = {answer::choose(folder / "src"), answer::choose(folder / "single.txt")};
    clickbutton(window, 901);
    clickbutton(window, 900);
    clickbutton(window, 915);
    window.UpdateData(true);
    // A finished create logs a summary starting with "Archive: " after its CR LF.
    EXPECT_TRUE(window.m_log.starts_with("\r\nArchive: ")) << window.m_log;

    std::string restore = folder / ("restore-" + name);
    std::filesystem::create_directories(restore);
    // The file chooser picks the archive and the output chooser picks the restore folder.
    hook.script = {answer::choose(folder / c.archive), answer::choose(restore)};
    clickbutton(window, 900);
    clickbutton(window, 904);
    clickbutton(window, 921);
    // Both the folder, with its subfolders and the empty file, and the lone file must come back
    // unchanged.
    EXPECT_EQ(filetree(std::filesystem::path(restore) / "src"), filetree(folder / "src"));
    EXPECT_EQ(tempfolder::readfile(std::filesystem::path(restore) / "single.txt"), "a lone file");
    window.UpdateData(true);
    EXPECT_TRUE(window.m_log.ends_with(" Completed\r\n")) << window.m_log;
    // No message box may appear during either run.
    for (const ShownModal& shown : hook.shown)
      EXPECT_NE(shown.kind, ModalKind::MessageBox) << shown.caption << ": " << shown.text;
    hook.shown.clear();
    // Each case destroys its window so that the next one starts from a fresh form.
    window.DestroyWindow();
  }
}

}  // namespace
