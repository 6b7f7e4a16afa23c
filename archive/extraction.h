// The two roads that read an archive back: "-d" for a binary archive and
// "-de" for an XML header with its data file. Each lists its entries ("-v")
// or restores them below the archive's folder, never outside it. They
// report only through the engine host and return to their caller.
#pragma once

#include <string>

#include "archive/filetable.h"
#include "archive/roadresult.h"

// The "-d" road on the binary archive at `archivepath`.
roadresult extractarchive(const std::string& archivepath);

// The "-de" road: `headerpath` names the XML header, `datapath` its data
// file (not opened when only listing).
roadresult extractxmlarchive(const std::string& headerpath, const std::string& datapath);

// Undoes the XML escapes of the entry's name, type and path in place.
void unescapeentry(fileentry& entry);

// The folder an archive path is extracted into: its text up to the last
// '/' (a '/' in the first character keeps the root), else the current folder.
std::string extractionfolder(const std::string& archivepath);
