// The information window's commands on single entries: its menu on the
// file list and the double click, each extracting through
// ExtractListedEntry from the rows the window keeps.
#include <QRect>

#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/resources.h"
#include "gui/session.h"
#include "gui/shellservices.h"
#include "gui/singleentry.h"

// Opens the first popup of the entry menu just under the clicked cell and runs the chosen command;
// it does nothing while a run is in progress, before the file list exists, or when the menu
// template is missing or has no popup.
void ArchiveInfoDialog::OnListRightClick(int row, int column) {
  if (session_.RunInProgress() || m_fileList == nullptr) return;
  const MenuTemplate* menu = findmenutemplate(resource::entrymenu);
  if (menu == nullptr || menu->popups.empty()) return;
  // Just below the clicked cell, where the next row's cell begins.
  QRect cell = m_fileList->CellLabelRect(row, column);
  // A result of 0 runs nothing; any other number goes to RunCommand, which checks the run state
  // and selection again.
  int command = TrackPopupMenu(menu->popups.front(), cell.bottomLeft() + QPoint(0, 1), this);
  if (command != 0) RunCommand(command);
}

// Acts only on the first selected row; a negative index, or one at or past m_rowCount, ends it
// before any row is read.
void ArchiveInfoDialog::RunCommand(int command) {
  if (session_.RunInProgress() || m_fileList == nullptr) return;
  int selected = m_fileList->GetFirstSelectedItem();
  if (selected < 0 || selected >= m_rowCount) return;
  // The selected entry's path is copied before the switch; extractfolder takes rows whose path
  // equals it, and extracttree takes every row whose path begins with it, compared character by
  // character.
  const std::string folder = m_rows[selected].entry.path;
  switch (command) {
    case entrycommand::extractfile: {
      // The session's RunGuard is held for the whole extraction, across both ExtractListedEntry
      // calls.
      RunGuard run(session_);
      m_batchPercent = 0;
      ExtractListedEntry(*this, m_dataPath, m_rows[selected], ListedKind::Extract);
      // The Closing call on the same row ends the single-entry extraction started by the Extract
      // call.
      ExtractListedEntry(*this, m_dataPath, m_rows[selected], ListedKind::Closing);
      break;
    }
    case entrycommand::extractfolder:
      ExtractRows([&](const std::string& path) { return path == folder; });
      break;
    case entrycommand::extracttree:
      ExtractRows([&](const std::string& path) { return path.starts_with(folder); });
      break;
    case entrycommand::run:
      RunEntry();
      break;
    default:
      break;
  }
}

// Extracts, in row order, every kept row whose path the predicate takes, then makes one Closing
// call with an empty row; the Closing call runs even when no row was taken.
template <class Predicate>
void ArchiveInfoDialog::ExtractRows(Predicate takes) {
  RunGuard run(session_);
  bool first = true;
  for (int i = 0; i < m_rowCount; ++i) {
    if (!takes(m_rows[i].entry.path)) continue;
    // The first extracted row gets m_batchOpen 0 and each later one gets 1; it is set back to 0
    // after the closing call.
    m_batchOpen = first ? 0 : 1;
    // Counts rows before this one, taken or not: row 3 of 12 gives 3 / 12 * 100 = 25.
    m_batchPercent = static_cast<int>(static_cast<double>(i) / m_rowCount * 100);
    ExtractListedEntry(*this, m_dataPath, m_rows[i], ListedKind::Extract);
    first = false;
  }
  ExtractListedEntry(*this, m_dataPath, EntryRow{}, ListedKind::Closing);
  m_batchOpen = 0;
}

// Extracts the selected row as a Run and closes the extraction, then opens the entry's run path
// through the shell only when the Run extraction returned true.
void ArchiveInfoDialog::RunEntry() {
  if (session_.RunInProgress() || m_fileList == nullptr) return;
  int selected = m_fileList->GetFirstSelectedItem();
  if (selected < 0 || selected >= m_rowCount) return;
  RunGuard run(session_);
  m_batchPercent = 0;
  const EntryRow& row = m_rows[selected];
  bool restored = ExtractListedEntry(*this, m_dataPath, row, ListedKind::Run);
  ExtractListedEntry(*this, m_dataPath, row, ListedKind::Closing);
  if (restored) ShellOpen(this, RunPath(session_, row.entry));
}
