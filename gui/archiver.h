// The dialog program's engine main. One call is one run: the create road,
// an extraction road or a listing ("-v"), from an argument vector in the
// console program's vocabulary plus the dialog program's words "-dcm" (the
// run makes its own progress window) and "-PROMPT" (no effect here).
// Progress goes to the progress window, errors to message boxes, and the
// run's outcome comes back as a text for the main window's log. The option
// settings go back to their defaults after every run, the passphrase, the
// filter and the extraction base folder included: each run uses what its
// caller gives it and nothing an earlier run left.
#pragma once

#include <string>
#include <vector>

#include "archive/archiveoptions.h"

class Dialog;

// arguments[0] is never read. The caller has made the progress window
// (g_progressDialog) unless the vector holds "-dcm", and for "-v" the
// information window (g_infoDialog). Returns "no args", "Decompress
// Completed\r\n" ("-d"), "Decompressed Completed\r\n" ("-de"), "No file for
// Processing" (only option words), the create run's summary, or the text of
// the error that ended the run, after a line for each file the run left out
// (not archived, or an existing file kept). While another run is in
// progress it starts nothing and returns an empty text. `starter` is the
// window the run was started from: a "-dcm" run's own progress window
// stands over it. A listing ("-v") leaves the passphrase it was given or
// asked for with the information window it fills.
std::string RunArchiver(const std::vector<std::string>& arguments, Dialog* starter = nullptr);

// The folder the next extraction run writes below when the progress window
// names none; empty for the archive's own folder. A relative folder is
// taken from the folder the program started in. Every run ends it.
void SetExtractBaseFolder(const std::string& folder);

// The option settings of the program's runs.
archivesettings& ArchiverOptions();

// 1 while the run in progress has made its own progress window ("-dcm").
extern int g_ownProgressDialog;
// What SetExtractBaseFolder set; empty at start.
extern std::string g_extractBaseFolder;
