// The dialog program: its main window, run modally, and the log of its
// runs, saved as "kavrel.log" when the user leaves with the save-and-exit
// button. Started with arguments, the program runs the engine on them
// without showing the main window.
#pragma once

#include <string>
#include <vector>

class ArchiverSession;

class ArchiverApp {
 public:
  // `session`: the program's state, which its windows work on.
  // `arguments`: the program's own, argument 0 included, as the process
  // received them. `startfolder`: the folder current when it started,
  // where the log goes.
  ArchiverApp(ArchiverSession& session, std::vector<std::string> arguments, std::string startfolder);

  // Runs the main window until it is closed and saves the log when it was
  // left with the save-and-exit button. A log that cannot be written is
  // reported in a message box. Returns false: the program then ends.
  bool InitInstance();

  std::string LogPath() const;

 private:
  ArchiverSession& session_;
  std::vector<std::string> arguments_;
  std::string startfolder_;
};

// The program's entry: the arguments are copied before the window system
// starts (it takes options of its own out of the list it is given), the
// session is made, and the application runs on it. Returns the exit code.
int KavrelMain(int argc, char** argv);
