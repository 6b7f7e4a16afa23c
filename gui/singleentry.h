// Extracting one listed entry of an information window straight from the
// entry it keeps, without the engine's main: into the extraction folder
// with its folders, or into the program's private folder to be opened.
// Either way the entry goes through the extraction road's checks: a stored
// path that would leave the folder is refused, folders are made without
// following links, the file is written under a staging name and moved into
// place when complete, a protected entry's passphrase is checked.
#pragma once

#include <string>

#include "archive/filetable.h"

class ArchiveInfoDialog;
class ArchiverSession;
struct EntryRow;

enum class ListedKind {
  Extract,  // into the extraction folder, creating the entry's folders, asking before replacing
  Closing,  // the command's last call: its progress window goes
  Run,      // into the private folder under its run name, replaced without a question
};

// One call of a command: `window` is the information window the command
// came from (its session, extract-to folder, batch state and progress
// window), `archivePath` the file that holds the entries' data. True when
// the call ended without an error: the entry was written, or the answer was
// not to replace a file (always false for Closing).
bool ExtractListedEntry(ArchiveInfoDialog& window, const std::string& archivePath, const EntryRow& row,
                        ListedKind kind);

// The name an entry is opened under: "$$$$temp." and the text after the
// last '.' of the name's last part (the whole last part when it has none).
std::string RunName(const fileentry& entry);
// Where "Run !" writes the entry: the session's private folder and the run
// name.
std::string RunPath(ArchiverSession& session, const fileentry& entry);
