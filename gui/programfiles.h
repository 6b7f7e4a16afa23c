// Files the dialog program finds for itself: its manual.
#pragma once

#include <string>

class Dialog;

// The manual "kavrel.pdf" for the program in `programfolder`: installed in
// ../share/doc/kavrel beside it, or beside the program itself (the build
// tree). Empty when neither is there.
std::string HelpManualPath(const std::string& programfolder);
// Opens the manual of the running program (or of one in `programfolder`)
// with the desktop's viewer; a message box owned by `owner` says when there
// is no manual or no viewer starts.
void OpenHelpManual(Dialog* owner, const std::string& programfolder = {});
