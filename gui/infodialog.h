// The archive information window: the header of one archive in one row,
// its entries one row each. The engine's listing run fills it through the
// GUI host. From it the user extracts the whole archive (through the
// engine's main), or one entry, a folder's entries or a folder tree's
// entries, or opens one entry with its desktop program.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "archive/filetable.h"
#include "gui/dialog.h"
#include "gui/messagepump.h"

struct archiveheader;
class ArchiverSession;
class ListView;
class ProgressDialog;
class QPushButton;

// One listed entry, kept as the listing received it: the single-entry
// commands restore from the entry itself, never from texts read back from
// the list (a hostile archive can hold values the texts would misread).
struct EntryRow {
  fileentry entry;
};

// The file list's texts of an entry, in on-screen order: Filename, Type,
// Path, Size, Compsize, Security, Mode, Comptype, Identity, Attribute,
// SWindow, Pointer.
std::array<std::string, 12> entrycolumns(const fileentry& entry);
// The header list's texts, in on-screen order: Author, Security, Files,
// Folders, Total Size, Total CompSize, Extradds, EOA Pointer, Mode,
// Headersize.
std::array<std::string, 10> headercolumns(const archiveheader& header);

// The single-entry commands of the file list's menu.
namespace entrycommand {
inline constexpr int extractfile = 32773;
inline constexpr int extractfolder = 32774;
inline constexpr int extracttree = 32775;
inline constexpr int run = 32776;
}  // namespace entrycommand

class ArchiveInfoDialog : public Dialog {
 public:
  // A window of `session`: the session's listing fills it, and its commands
  // run on the session.
  explicit ArchiveInfoDialog(ArchiverSession& session);
  ~ArchiveInfoDialog() override;

  // Every entry an archive can hold has a row.
  static constexpr int rowlimit = static_cast<int>(fileslots::capacity);

  std::vector<EntryRow> m_rows;  // row i holds the entry of list row i
  QPushButton* m_extractButton = nullptr;  // 922
  ListView* m_headerList = nullptr;        // 1031
  ListView* m_fileList = nullptr;          // 1030
  int m_extractType = 0;    // radio 918 "/here", 919 "/kavrel" (sequential)
  int m_rowCount = 0;       // entries listed
  int m_batchOpen = 0;      // 1 while a command's progress window is open
  int m_batchPercent = 0;   // that command's running percentage
  std::string m_dataPath;     // the file that holds the entries' data
  std::string m_archivePath;  // the file that was listed: archive or XML header
  std::string m_extractPath;  // 905, the "Extract to" folder
  // The passphrase the listing was given or asked for, and that the
  // window's commands were; it goes with the window.
  std::string m_passphrase;

  // The columns of both lists, each inserted at position 0 as the window's
  // opener does, so they stand in the reverse order of insertion.
  void InsertColumns();

  // The listing run's sink: the header row and the caption, then a row
  // per entry. Events are handled every 50 ms while it fills the list.
  void ShowArchiveInfo(const archiveheader& header);
  void AddEntry(const fileentry& entry);
  // Handles every waiting event; never waits.
  void PumpMessages();

  // Handlers, also for tests.
  void OnExtractSelected();
  void OnExtractHere() { m_extractType = 0; }
  void OnExtractFlat() { m_extractType = 1; }
  void OnChangeExtractPath();
  void OnHelpManual();
  void OnAbout();
  void OnListRightClick(int row, int column);
  // Runs a command of the menu on the selected row.
  void RunCommand(int command);
  void RunEntry();

  // The progress window of the command in hand, made by its first
  // extraction and destroyed by its closing call.
  std::unique_ptr<ProgressDialog> m_commandProgress;

  ArchiverSession& session() const { return session_; }

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  bool OnInitDialog() override;
  // The close box and Escape: hides the window, which a command-line run
  // takes as the end of the program. Nothing while a run is in progress.
  void OnCancel() override;

 private:
  // Extracts every row whose path passes `takes`, with one progress window.
  template <class Predicate>
  void ExtractRows(Predicate takes);

  friend ArchiveInfoDialog* OpenInfoDialog(ArchiverSession& session, Dialog* parent);

  ArchiverSession& session_;
  PumpThrottle pumpthrottle_;
  bool freeonclose_ = false;
};

// Makes a new information window of `session` as the program opens one:
// owned by `parent`'s window (none when null), columns inserted, centred,
// shown, and stored as the session's newest (g_infoDialog), which the
// listing run fills. It frees itself once closed, unless the program was
// started with arguments (that run ends the program instead).
ArchiveInfoDialog* OpenInfoDialog(ArchiverSession& session, Dialog* parent);
