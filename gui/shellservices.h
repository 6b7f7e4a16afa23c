// The small services windows ask of the desktop: a message box with an OK
// button, the file and folder choosers, a pop-up menu, and the shell's
// "open" of a file with its associated program. Each modal one is answered
// by the test hook when one is installed (testhook.h).
#pragma once

#include <string>

#include <QPoint>

#include "gui/dialogtemplate.h"

class Dialog;

// Shows `text` under `caption` with an OK button, owned by `owner` (none
// when null), and returns when it is closed. The box is at least
// MessageBoxCaptionWidth(caption) wide.
void MessageBox(Dialog* owner, const std::string& text, const std::string& caption);
// The width a box needs for `caption` in the title bar: the caption in the
// application's font and room for the title bar's buttons.
int MessageBoxCaptionWidth(const std::string& caption);

// The open-file chooser: one existing file, no type filter. False when
// cancelled (`path` unchanged).
bool ChooseFile(Dialog* owner, std::string& path);
// The folder chooser, titled `title`: only folders can be picked. False
// when cancelled, and `path` is then empty.
bool BrowseForFolder(Dialog* owner, const std::string& title, std::string& path);
// The folder chooser titled "Choose a folder", its answer written into
// `owner`'s field `id` (emptied when cancelled).
void BrowseForFolderInto(Dialog& owner, int id);

// Shows `popup` with its top-left corner at `where` (screen coordinates)
// and returns the chosen command, or 0 when the menu was dismissed.
int TrackPopupMenu(const PopupTemplate& popup, QPoint where, Dialog* owner);

// Opens `path` with the desktop's associated program (xdg-open, found on
// PATH). When it cannot be started, or ends saying it opened nothing, a
// message box owned by `owner` says so (the latter once it has ended: the
// call does not wait).
void ShellOpen(Dialog* owner, const std::string& path);
