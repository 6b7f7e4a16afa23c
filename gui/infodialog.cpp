/*
 * The archive information window: the listing run fills it through ShowArchiveInfo (the caption
 * and one header row) and AddEntry (one file row per entry), which keeps each entry in m_rows and
 * handles waiting events at a throttled rate. InsertColumns has to run before any row arrives,
 * because a row only gets cells for the columns that already exist. Every command handler does
 * nothing while the session has a run in progress. OpenInfoDialog creates the window and registers
 * it as the session's g_infoDialog. The destructor unregisters it, and a window opened that way
 * deletes itself once closed, unless the program was started with arguments.
 */
#include "gui/infodialog.h"

#include <QPushButton>
#include <QTimer>

#include "archive/archiveformat.h"
#include "gui/dataexchange.h"
#include "gui/listview.h"
#include "gui/programfiles.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"
#include "gui/resources.h"
#include "gui/session.h"
#include "gui/shellservices.h"

namespace {

// The ids of the window's controls, bound to handlers in the constructor and to members in
// DoDataExchange.
constexpr int changepathbutton = 900;
constexpr int aboutbutton = 901;
constexpr int extractpathfield = 905;
constexpr int hereradio = 918;
constexpr int flatradio = 919;
constexpr int extractbutton = 922;
constexpr int helpbutton = 923;
constexpr int filelist = 1030;
constexpr int headerlist = 1031;

// A column heading and its width, in pixels of the classic dialog font, which
// ListView::InsertColumn scales to the list's font.
struct Column {
  const char* title;
  int width;
};

// In insertion order: each goes in at position 0, so the last stands first.
constexpr Column headerlistcolumns[] = {
    {"Headersize", 50}, {"Mode", 50},        {"EOA Pointer", 100}, {"Extradds", 50}, {"Total CompSize", 100},
    {"Total Size", 100}, {"Folders", 50},    {"Files", 50},        {"Security", 50}, {"Author", 100},
};
// Inserted in this order at position 0, they show reversed: Filename first and Pointer last, which
// is the order of entrycolumns' texts.
constexpr Column filelistcolumns[] = {
    {"Pointer", 50}, {"SWindow", 50}, {"Attribute", 50}, {"Identity", 50}, {"Comptype", 50},  {"Mode", 50},
    {"Security", 50}, {"Compsize", 100}, {"Size", 100},  {"Path", 100},    {"Type", 50},      {"Filename", 100},
};

// Numbers shown with "%ld" and "%d" are 32-bit signed, as the console shows them.
std::string signed32(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }
// As with signed32, the bits are shown as signed: 18446744073709551615 shows as "-1".
std::string signed64(std::uint64_t value) { return std::to_string(static_cast<std::int64_t>(value)); }

// Appends one row at the end of the list. texts[0] goes in with the row, the rest by column.
// SetItemText drops any text whose column the list lacks.
template <std::size_t count>
void fillrow(ListView& list, const std::array<std::string, count>& texts) {
  int row = list.InsertItem(list.GetItemCount(), texts[0]);
  for (std::size_t column = 1; column < count; ++column)
    list.SetItemText(row, static_cast<int>(column), texts[column]);
}

}  // namespace

// The texts must stay in the on-screen order of the reversed filelistcolumns. Attribute is the
// first four elements of the entry's attributes joined into one text.
std::array<std::string, 12> entrycolumns(const fileentry& entry) {
  const auto& a = entry.attributes;
  return {entry.filename,
          entry.filetype,
          entry.path,
          signed32(entry.filesize),
          signed32(entry.compressedsize),
          std::to_string(entry.protection),
          std::to_string(entry.mode),
          std::to_string(entry.flags),
          signed32(entry.identity),
          std::string{a[0], a[1], a[2], a[3]},
          signed32(entry.window),
          signed64(entry.filepointer)};
}

// In the on-screen order of the reversed headerlistcolumns. A header gives one row, so each
// ShowArchiveInfo call adds another row.
std::array<std::string, 10> headercolumns(const archiveheader& header) {
  return {std::string(authortext(header.author)),
          std::to_string(header.protection),
          signed32(header.files),
          signed32(header.folders),
          signed64(header.originalsize),
          signed64(header.compressedsize),
          std::to_string(header.extradds),
          signed64(header.eoapointer),
          std::to_string(header.mode),
          signed32(header.headersize)};
}

// Every command is bound here. The two radios only set m_extractType (0 here, 1 flat).
ArchiveInfoDialog::ArchiveInfoDialog(ArchiverSession& session) : Dialog(resource::infowindow), session_(session) {
  OnCommand(extractbutton, [this] { OnExtractSelected(); });
  OnCommand(flatradio, [this] { OnExtractFlat(); });
  OnCommand(hereradio, [this] { OnExtractHere(); });
  OnCommand(changepathbutton, [this] { OnChangeExtractPath(); });
  OnCommand(helpbutton, [this] { OnHelpManual(); });
  OnCommand(aboutbutton, [this] { OnAbout(); });
}

// Clears the session's pointer only while it still names this window, so a newer window opened
// later stays registered.
ArchiveInfoDialog::~ArchiveInfoDialog() {
  if (session_.g_infoDialog == this) session_.g_infoDialog = nullptr;
}

// The radio group starting at 918 maps to m_extractType. UpdateData(true) reads the group and the
// "Extract to" field into the members before a command uses them.
void ArchiveInfoDialog::DoDataExchange(DataExchange& exchange) {
  exchange.control(extractbutton, m_extractButton);
  exchange.control(headerlist, m_headerList);
  exchange.control(filelist, m_fileList);
  exchange.radio(hereradio, m_extractType);
  exchange.text(extractpathfield, m_extractPath);
}

// The hooks are attached only when the file list is bound: a right click opens the entry menu and
// a double click opens the entry.
bool ArchiveInfoDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  if (m_fileList != nullptr) {
    m_fileList->onrightclick = [this](int row, int column) { OnListRightClick(row, column); };
    m_fileList->ondoubleclick = [this](int, int) { RunEntry(); };
  }
  return true;
}

void ArchiveInfoDialog::InsertColumns() {
  // Called once by OpenInfoDialog. A second call would add a second full set of columns.
  if (m_headerList == nullptr || m_fileList == nullptr) return;
  for (const Column& column : headerlistcolumns) m_headerList->InsertColumn(0, column.title, column.width);
  for (const Column& column : filelistcolumns) m_fileList->InsertColumn(0, column.title, column.width);
}

void ArchiveInfoDialog::ShowArchiveInfo(const archiveheader& header) {
  SetWindowText("Kavrel Archive Information : " + header.targetfilename);
  if (m_headerList != nullptr) fillrow(*m_headerList, headercolumns(header));
  // Pumped at once, so the caption and header row paint before the entries start arriving.
  PumpMessages();
}

void ArchiveInfoDialog::AddEntry(const fileentry& entry) {
  // No archive holds more entries than a create run can make; a hostile
  // one that claims more gets no further rows.
  if (m_rowCount >= rowlimit) return;
  // m_rows and the file list are both appended to, so while the list is bound, list row i holds
  // the entry m_rows[i].
  m_rows.push_back(EntryRow{entry});
  ++m_rowCount;
  if (m_fileList != nullptr) fillrow(*m_fileList, entrycolumns(entry));
  // The throttle keeps a long listing responsive (repaint, Pause, Cancel) without pumping after
  // every row.
  if (pumpthrottle_.due()) PumpMessages();
}

void ArchiveInfoDialog::PumpMessages() { PumpWaitingMessages(); }

// Builds the engine's arguments, e.g. flat extraction of "a.xml" gives {"", "-dcm", "-es", "-de",
// "a.xml"}. The suffix test counts case. The extract folder is set even when no archive path is
// known and nothing runs.
void ArchiveInfoDialog::OnExtractSelected() {
  if (session_.RunInProgress()) return;
  UpdateData(true);
  session_.SetExtractBaseFolder(m_extractPath);
  std::vector<std::string> arguments{"", "-dcm"};
  if (m_extractType == 1) arguments.push_back("-es");
  arguments.push_back(m_archivePath.ends_with(".xml") ? "-de" : "-d");
  arguments.push_back(m_archivePath);
  if (!m_archivePath.empty()) {
    // The run starts with this window's passphrase, as its commands do.
    setpassphrase(session_.archiveoptions, m_passphrase);
    session_.RunArchiver(arguments, this);
  }
  // In a command-line program this ends the program, whether or not a run took place.
  if (session_.StartedWithArguments()) session_.EndProgram();
}

void ArchiveInfoDialog::OnChangeExtractPath() {
  if (!session_.RunInProgress()) BrowseForFolderInto(*this, extractpathfield);
}

void ArchiveInfoDialog::OnHelpManual() {
  if (!session_.RunInProgress()) OpenHelpManual(this);
}

void ArchiveInfoDialog::OnAbout() {
  if (session_.RunInProgress()) return;
  AboutDialog about;
  about.DoModal(this);
}

// The window is hidden first. RunCommandLine's wait then sees ProgramEnding and frees a
// command-line window itself.
void ArchiveInfoDialog::OnCancel() {
  if (session_.RunInProgress()) return;
  Dialog::OnCancel();
  if (session_.StartedWithArguments()) {
    session_.EndProgram();
  } else if (freeonclose_) {
    // A closed window is never shown again: its rows go with it, once the
    // events of the moment are handled.
    DestroyWindow();
    // Deleting on a zero-delay timer waits until this handler has returned, so the object is not
    // freed while its own member function is still running.
    QTimer::singleShot(0, [this] { delete this; });
  }
}

// freeonclose_ is set for every window made here. A command-line run never reaches the self-delete
// branch of OnCancel.
ArchiveInfoDialog* OpenInfoDialog(ArchiverSession& session, Dialog* parent) {
  auto* window = new ArchiveInfoDialog(session);
  window->freeonclose_ = true;
  window->Create(parent);
  window->CenterWindow();
  window->InsertColumns();
  window->ShowWindow(true);
  session.g_infoDialog = window;
  return window;
}
