// Files the dialog program finds or makes for itself: its manual beside the
// program, and a private folder for the entries it opens from an archive.
#pragma once

#include <string>

// The manual: the program's own absolute path (wherever it was started
// from) with ".pdf" appended.
std::string HelpManualPath();
// Opens the manual with the desktop's associated program.
void OpenHelpManual();

// A folder of this process's own under the system's temporary folder (only
// its owner may enter it), made at the first call and removed with its
// contents when the program ends. Empty when it cannot be made.
std::string PrivateTempFolder();
