// A hook for tests: every modal window the layer opens (dialogs, message
// boxes, file and folder choosers, pop-up menus) is recorded and answered by
// the next step of a script, which acts on the window's real controls; the
// shell's "open" is recorded instead of launched. A modal that opens when
// the script is empty is reported and closed, so a test fails instead of
// hanging. Without an installed hook every modal waits for its user.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

enum class ModalKind { Dialog, MessageBox, FileChooser, FolderChooser, Menu };

struct ShownModal {
  ModalKind kind = ModalKind::Dialog;
  int templateid = 0;  // dialogs only
  std::string caption;
  std::string text;  // message boxes: the message; dialogs: control 905's text when it has one
};

// One step of a script: acts on the open modal window.
using ModalAnswer = std::function<void(QWidget* modal)>;

struct TestHook {
  std::deque<ModalAnswer> script;
  std::vector<ShownModal> shown;
  std::vector<std::string> opened;  // paths given to the shell's "open"
  bool launchopens = false;         // and opened as well, with the desktop's viewer
  // Called for a modal that found the script empty, before it is closed.
  std::function<void(const ShownModal&)> onunanswered;
  int unanswered = 0;
};

// The installed hook, or null (the normal program). It is kept on the
// application object: install it once that exists.
void installtesthook(TestHook* hook);
TestHook* testhook();

// Called by the layer just before a modal window starts waiting: records it
// and, with a hook installed, has the script answer it from inside the wait.
void modalopening(QWidget* modal, const ShownModal& shown);

// Script steps.
namespace answer {
ModalAnswer click(int controlid);             // a button of a dialog or message box (1 is OK)
ModalAnswer type(int controlid, const std::string& keys);  // key presses into an edit
ModalAnswer escape();                         // the Escape key
ModalAnswer enter();                          // the Enter key, where the focus is
ModalAnswer closebox();                       // the window's close box
ModalAnswer choose(const std::string& path);  // a file or folder in a chooser, then OK
ModalAnswer command(int commandid);           // a pop-up menu's command
// Runs `look` on the modal (to check what it shows), then nothing else.
ModalAnswer inspect(std::function<void(QWidget* modal)> look);
}  // namespace answer
