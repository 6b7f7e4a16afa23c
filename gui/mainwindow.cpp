/*
 * The main window: it turns its fields into engine argument lists and runs each through the
 * session, with a progress window that lasts one run. The file field holds items each prefixed by
 * "::", which FileFieldItems splits. Create, Extract and View Info build their own argument orders
 * from it. A command-line start skips the interactive setup in OnInitDialog and runs the given
 * arguments directly through RunCommandLine. The log field's text is mirrored in m_log, and
 * LogText tells the user's edits apart from what ShowLog last put there. Every command does
 * nothing while the session has a run in progress.
 */
#include "gui/mainwindow.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

#include "gui/dataexchange.h"
#include "gui/infodialog.h"
#include "gui/messagepump.h"
#include "gui/programfiles.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"
#include "gui/resources.h"
#include "gui/session.h"
#include "gui/shellservices.h"

namespace {

// The ids of the window's controls, bound to handlers in the constructor and to members in
// DoDataExchange.
constexpr int addfilesbutton = 900;
constexpr int addfoldersbutton = 901;
constexpr int filefield = 902;
constexpr int outputpathfield = 903;
constexpr int browsebutton = 904;
constexpr int authorfield = 905;
constexpr int internalradio = 906;
constexpr int normalradio = 909;
constexpr int createbutton = 915;
constexpr int filterfield = 916;
constexpr int passphrasefield = 917;
constexpr int hereradio = 918;
constexpr int viewinfobutton = 920;
constexpr int extractbutton = 921;
constexpr int helpbutton = 922;
constexpr int aboutbutton = 923;
constexpr int logfield = 924;
constexpr int encryptnamesbox = 1040;

// A field this short names nothing to process.
constexpr std::size_t shortestfield = 3;
// The widest line a tooltip gets from wrapped() before it breaks between words.
constexpr int tipwidth = 500;  // pixels

// A control id and the tooltip text registered for it in OnInitDialog.
struct ToolTip {
  int id;
  const char* text;
};

// In the order they are registered.
constexpr ToolTip tooltips[] = {
    {filefield,
     "To Create an archive : Select files and folders each separated by ::\nTo Extract from archive : \n[1] Select "
     ".kvz file\n[2] Select .xml followed by .ba(optional if path is different)"},
    {outputpathfield,
     "Change output path other than default:\nCreating an archive  : enter fullpath including new archive "
     "name\nExtract from archive : enter new path for extraction"},
    {authorfield, "Enter Author (max 16 chars without spaces) for creating an archive (default :KavrelBETA)"},
    {encryptnamesbox, "Encrypt Filenames and details with the same password entered in passphrase box"},
    {906, "Create a regular archive with file details and information in the same archive"},
    {907, "Create an archive with 2 files : .xml file with file details and .ba file with binary compressed "
          "information"},
    {908, "Create only .xml file with file details without creating an archive"},
    {hereradio, "Extract Files in default path"},
    {919, "Extract Files in \\Kavrel\\ without any folders"},
    {filterfield, "To include file for creating or extracting\nEnter part of filename : (max 9 chars)"},
    {passphrasefield, "Enter passphrase(max 12 chars without spaces)\nTo create or extract a password protected archive"},
    {logfield, "Displays information of the processed archive"},
    {idok, "Saves all processed information in Kavrel.LOG file in the current path"},
    {createbutton, "Create an archive with the selected files/folders"},
    {extractbutton, "Extract files from archive"},
    {viewinfobutton, "View complete archive and file information"},
    {helpbutton, "Open Kavrel.PDF help manual"},
    {aboutbutton, "About Kavrel"},
    {909, "Normal compression with all features ( not suitable for large precompressed files )"},
    {910, "Compress File with QRT only without dictionary,sliding window or frequency trees\n[least memory "
          "consumption]"},
    {911, "Compress Stream with QRT only without dictionary,sliding window or frequency trees\n[least memory "
          "consumption]"},
    {912, "LZA compression without using QRT for literal and text files"},
    {913, "Selective file compression based on pre-defined filetype to file size ratios"},
    {914, "Store files without compression suitable for almost all types of precompressed multimedia files"},
};

// Indexed by the radio groups: m_header 0, 1, 2 picks "-h0", "-h1", "-xmlon", and m_compression 0
// to 5 picks the compression word.
constexpr const char* headerwords[] = {"-h0", "-h1", "-xmlon"};
constexpr const char* compressionwords[] = {"-c0", "-c1", "-m1", "-d1", "-SEL", "-nc"};
// With this header choice, OnCreateArchive adds no compression word.
constexpr int externalheader = 1;

// `text` with its lines broken between words wherever they would be wider
// than `width` pixels in `metrics` (a word wider than that stands alone).
std::string wrapped(const std::string& text, const QFontMetrics& metrics, int width) {
  // Each input line is wrapped on its own, so explicit line breaks stay.
  QStringList lines = QString::fromStdString(text).split('\n');
  QStringList out;
  for (const QString& line : lines) {
    QString current;
    for (const QString& word : line.split(' ')) {
      QString longer = current.isEmpty() ? word : current + ' ' + word;
      // A word moves to a new line only when the line already has text. A word wider than the
      // width therefore still stands alone, never before an empty line.
      if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        out << current;
        current = word;
      } else {
        current = longer;
      }
    }
    out << current;
  }
  return out.join('\n').toStdString();
}

// The archive's words and paths from the file field, for Extract and View
// Info: "-de" ahead of an XML header (case counts), else "-d", then every
// item (an XML header's data file follows it directly).
void appendarchiveitems(std::vector<std::string>& arguments, const std::vector<std::string>& items) {
  // With no items nothing is appended, not even "-d". The test has no dot: "a.xml" gets "-de", but
  // "a.XML" gets "-d".
  if (items.empty()) return;
  arguments.push_back(items.front().ends_with("xml") ? "-de" : "-d");
  arguments.insert(arguments.end(), items.begin(), items.end());
}

// An option word with its value, when there is a value.
void appendvalue(std::vector<std::string>& arguments, const char* word, const std::string& value) {
  // E.g. "-p:" with "pw" adds "-p:pw". An empty value adds nothing.
  if (!value.empty()) arguments.push_back(word + value);
}

}  // namespace

// Splits a field of "::"-prefixed items, e.g. "::a.kvz::b" (10 chars) gives "a.kvz" (from 2 up to
// the "::" at 7) and then "b".
std::vector<std::string> FileFieldItems(const std::string& field) {
  std::vector<std::string> items;
  if (field.size() <= shortestfield) return items;
  std::size_t at = 0;
  // Parsing only continues while the current position holds "::". A field that does not start with
  // "::" yields nothing, and a trailing "::" ends the loop.
  while (at != std::string::npos && field.compare(at, 2, "::") == 0 && at + 2 < field.size()) {
    std::size_t next = field.find("::", at + 2);
    std::string item = field.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    // Consecutive separators, as in "::::a", give empty items, which are skipped.
    if (!item.empty()) items.push_back(std::move(item));
    at = next;
  }
  return items;
}

// arguments[0] is the program name. {"kavrel"} and {"kavrel", "-PROMPT", "x"} open the window,
// while {"kavrel", "-v", "a.kvz"} is a command-line run. The comparison counts case.
bool IsCommandLineRun(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 && arguments[1] != "-PROMPT";
}

MainDialog::MainDialog(ArchiverSession& session, std::vector<std::string> arguments)
    : Dialog(resource::mainwindow), session_(session), arguments_(std::move(arguments)) {
  OnCommand(createbutton, [this] { OnCreateArchive(); });
  OnCommand(extractbutton, [this] { OnExtract(); });
  OnCommand(viewinfobutton, [this] { OnViewInfo(); });
  OnCommand(addfilesbutton, [this] { OnAddFiles(); });
  OnCommand(addfoldersbutton, [this] { OnAddFolders(); });
  OnCommand(browsebutton, [this] { OnBrowseOutput(); });
  OnCommand(helpbutton, [this] { OnHelpManual(); });
  OnCommand(aboutbutton, [this] { OnAbout(); });
}

void MainDialog::DoDataExchange(DataExchange& exchange) {
  exchange.control(createbutton, m_createButton);
  exchange.control(extractbutton, m_extractButton);
  exchange.control(viewinfobutton, m_viewInfoButton);
  exchange.control(helpbutton, m_helpButton);
  exchange.control(aboutbutton, m_aboutButton);
  exchange.control(idok, m_exitButton);
  exchange.radio(internalradio, m_header);
  exchange.radio(normalradio, m_compression);
  exchange.text(outputpathfield, m_outputPath);
  exchange.text(passphrasefield, m_passphrase);
  exchange.text(filterfield, m_filter);
  // The log is not bound as plain text. Saving keeps m_log unless the user edited the field, and
  // loading shows m_log through ShowLog.
  if (exchange.saving())
    m_log = LogText();
  else
    ShowLog(m_log);
  exchange.text(authorfield, m_author);
  exchange.radio(hereradio, m_extractType);
  exchange.check(encryptnamesbox, m_encryptNames);
}

bool MainDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetIcon(resource::programicon);
  // A command-line run skips the tooltips and the file field, and runs at once.
  if (IsCommandLineRun(arguments_)) {
    RunCommandLine();
    return true;
  }
  QFontMetrics metrics(QToolTip::font());
  for (const ToolTip& tip : tooltips) AddToolTip(tip.id, wrapped(tip.text, metrics, tipwidth));
  m_toolTip = true;
  // This tells the session that closing and extracting in the information window don't end the
  // program.
  session_.SetStartedWithArguments(false);
  // The shell's "Open Kavrel..." names the selection after "-PROMPT".
  std::string field;
  // Joins everything after "-PROMPT" in the form FileFieldItems reads: {"kavrel", "-PROMPT", "a",
  // "b"} gives "::a::b".
  for (std::size_t k = 2; k < arguments_.size(); ++k) field += "::" + arguments_[k];
  SetDlgItemText(filefield, field);
  return true;
}

void MainDialog::RunCommandLine() {
  // Set before any window opens, so the information window's close and extract handlers end the
  // program.
  session_.SetStartedWithArguments(true);
  // "-v" anywhere in the arguments, counting case, opens the information window before the run so
  // the listing has somewhere to go.
  bool view = std::ranges::find(arguments_, "-v") != arguments_.end();
  ArchiveInfoDialog* info = view ? OpenInfoDialog(session_, this) : nullptr;
  ProgressDialog progress(session_);
  progress.Create(this);
  // The session's progress window must be registered before the run, since progress goes to the
  // session's progress window.
  session_.g_progressDialog = &progress;
  RunArchiver(arguments_);
  progress.ShowWindow(false);
  // The information window stays until it is closed (or extracts), which
  // ends the program; the wait sleeps between events.
  if (view) WaitUntil([this] { return session_.ProgramEnding(); });
  progress.DestroyWindow();
  // info is null without "-v". The self-delete of OnCancel does not apply here because the program
  // was started with arguments.
  delete info;
  DestroyWindow();
}

// While a run is in progress the window can't be closed out from under the engine.
void MainDialog::OnOK() {
  if (!session_.RunInProgress()) Dialog::OnOK();
}

void MainDialog::OnCancel() {
  if (!session_.RunInProgress()) Dialog::OnCancel();
}

std::string MainDialog::RunArchiver(const std::vector<std::string>& arguments) {
  return session_.RunArchiver(arguments);
}

// Each run gets its own progress window, registered with the session for that run and destroyed
// afterwards. Returns the engine's summary text.
std::string MainDialog::RunWithProgressWindow(const std::vector<std::string>& arguments,
                                              const std::string& extractfolder) {
  ProgressDialog progress(session_);
  progress.Create(this);
  session_.g_progressDialog = &progress;
  // The output path goes to the progress window as the extraction folder, not to the engine as an
  // argument.
  progress.m_extractFolder = extractfolder;
  // The names are scrambled only under a passphrase.
  if (!m_passphrase.empty()) progress.m_encryptNames = m_encryptNames;
  std::string summary = RunArchiver(arguments);
  progress.DestroyWindow();
  return summary;
}

// Clears the file field and appends the summary after CR LF to the log text, keeping any edits the
// user made to the field.
void MainDialog::EndRun(const std::string& summary) {
  SetDlgItemText(filefield, "");
  m_log = LogText() + "\r\n" + summary;
  ShowLog(m_log);
  UpdateWindow();
}

void MainDialog::OnCreateArchive() {
  if (session_.RunInProgress()) return;
  UpdateData(true);
  std::string field = GetDlgItemText(filefield);
  // A field of 3 characters or fewer names nothing, so no run starts.
  if (field.size() <= shortestfield) return;
  std::vector<std::string> arguments{"kavrel"};
  // The range checks keep a radio group with nothing chosen, read as an out-of-range index, from
  // indexing past the tables.
  if (m_header >= 0 && m_header < 3) arguments.push_back(headerwords[m_header]);
  if (m_header != externalheader && m_compression >= 0 && m_compression < 6)
    arguments.push_back(compressionwords[m_compression]);
  appendvalue(arguments, "-A:", m_author);
  appendvalue(arguments, "-p:", m_passphrase);
  appendvalue(arguments, "-ft:", m_filter);
  // The order is "kavrel", header word, compression word, -A:, -p:, -ft:, output path, items. E.g.
  // header 0, compression 0, passphrase "pw", field "::a::b" gives {"kavrel", "-h0", "-c0",
  // "-p:pw", "a", "b"}.
  if (!m_outputPath.empty()) arguments.push_back(m_outputPath);
  std::vector<std::string> items = FileFieldItems(field);
  arguments.insert(arguments.end(), items.begin(), items.end());
  EndRun(RunWithProgressWindow(arguments, {}));
}

// Unlike Create, there is no short-field check: with no items the run starts without any "-d"
// word.
void MainDialog::OnExtract() {
  if (session_.RunInProgress()) return;
  UpdateData(true);
  std::vector<std::string> arguments{"kavrel"};
  if (m_extractType == 1) arguments.push_back("-es");
  appendvalue(arguments, "-ft:", m_filter);
  appendvalue(arguments, "-p:", m_passphrase);
  appendarchiveitems(arguments, FileFieldItems(GetDlgItemText(filefield)));
  EndRun(RunWithProgressWindow(arguments, m_outputPath));
}

void MainDialog::OnViewInfo() {
  if (session_.RunInProgress()) return;
  UpdateData(true);
  // The new window becomes the session's newest, which the listing fills. It opens even when the
  // field is too short to run anything.
  OpenInfoDialog(session_, this);
  std::string field = GetDlgItemText(filefield);
  std::vector<std::string> arguments{"kavrel", "-v"};
  appendvalue(arguments, "-ft:", m_filter);
  appendarchiveitems(arguments, FileFieldItems(field));
  // No passphrase word: a protected archive asks for it. Nothing is logged.
  if (field.size() > shortestfield) RunWithProgressWindow(arguments, {});
}

void MainDialog::AppendToFileField(const std::string& path) {
  // The "::" prefix is the separator FileFieldItems splits on.
  SetDlgItemText(filefield, GetDlgItemText(filefield) + "::" + path);
  UpdateWindow();
}

void MainDialog::OnAddFiles() {
  if (session_.RunInProgress()) return;
  std::string path;
  if (ChooseFile(this, path)) AppendToFileField(path);
}

void MainDialog::OnAddFolders() {
  if (session_.RunInProgress()) return;
  std::string folder;
  if (BrowseForFolder(this, "Choose a folder", folder)) AppendToFileField(folder);
}

void MainDialog::OnBrowseOutput() {
  if (!session_.RunInProgress()) BrowseForFolderInto(*this, outputpathfield);
}

void MainDialog::OnHelpManual() {
  if (!session_.RunInProgress()) OpenHelpManual(this);
}

void MainDialog::OnAbout() {
  if (session_.RunInProgress()) return;
  AboutDialog about;
  about.DoModal(this);
}

// shownlog_ is what the field gave back right after ShowLog set it. A field that alters the text
// on the way in therefore doesn't count as an edit, and m_log is kept.
std::string MainDialog::LogText() const {
  std::string shown = GetDlgItemText(logfield);
  return shown == shownlog_ ? m_log : shown;
}

// Whatever edits the field held are replaced, and shownlog_ is updated for the next LogText
// comparison.
void MainDialog::ShowLog(const std::string& log) {
  SetDlgItemText(logfield, log);
  shownlog_ = GetDlgItemText(logfield);
  // The newest run's text in view.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(logfield))) edit->moveCursor(QTextCursor::End);
}
