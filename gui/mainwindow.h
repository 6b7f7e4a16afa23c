// The dialog program's main window: the user picks files and folders, sets
// the create options and starts a create, extract or information run; each
// run is one call of the engine's main with the option words the form
// stands for, and its outcome is appended to the log. Started with
// arguments, the window is never shown: it runs the engine on them instead.
#pragma once

#include <string>
#include <vector>

#include "gui/dialog.h"

class ArchiverSession;
class QPushButton;

// The items of the file field: the paths after each "::", in field order.
// A text of 3 characters or fewer, or one that does not begin with "::",
// gives none; an empty item ("::::a") is skipped.
std::vector<std::string> FileFieldItems(const std::string& field);

// True when `arguments` (the program's, argument 0 included) ask for a run
// without the main window: any argument after the program name, unless the
// first is "-PROMPT".
bool IsCommandLineRun(const std::vector<std::string>& arguments);

class MainDialog : public Dialog {
 public:
  // The main window of `session`. `arguments` are the program's own,
  // argument 0 included.
  MainDialog(ArchiverSession& session, std::vector<std::string> arguments);

  bool m_toolTip = false;  // the tooltips are registered (interactive mode only)
  QPushButton* m_createButton = nullptr;    // 915
  QPushButton* m_extractButton = nullptr;   // 921
  QPushButton* m_viewInfoButton = nullptr;  // 920
  QPushButton* m_helpButton = nullptr;      // 922
  QPushButton* m_aboutButton = nullptr;     // 923
  QPushButton* m_exitButton = nullptr;      // 1, save the log and exit
  int m_header = 0;         // 906 Internal, 907 External, 908 File Structure only
  int m_compression = 0;    // 909 Normal .. 914 Store
  std::string m_filter;     // 916
  std::string m_passphrase; // 917
  std::string m_outputPath; // 903, the archive's name or the extraction folder
  std::string m_log;        // 924, the log of the runs, line ends CR LF
  std::string m_author;     // 905
  int m_extractType = 0;    // 918 "/here", 919 "/kavrel" (sequential)
  int m_encryptNames = 0;   // 1040

  ArchiverSession& session() const { return session_; }

  // Handlers, also for tests. Each starts nothing while a run is in progress.
  void OnCreateArchive();
  void OnExtract();
  void OnViewInfo();
  void OnAddFiles();
  void OnAddFolders();
  void OnBrowseOutput();
  void OnHelpManual();
  void OnAbout();

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  // Interactive mode: tooltips, and the file field prefilled from
  // "-PROMPT". Command-line mode: the run on the program's arguments, after
  // which the window is destroyed unseen.
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The engine's main; tests put a recorder in its place.
  virtual std::string RunArchiver(const std::vector<std::string>& arguments);

 private:
  void RunCommandLine();
  // One run with its own progress window; `extractfolder` is where an
  // extraction writes. Returns the run's text.
  std::string RunWithProgressWindow(const std::vector<std::string>& arguments, const std::string& extractfolder);
  // Empties the file field and appends `summary` to the log.
  void EndRun(const std::string& summary);
  void AppendToFileField(const std::string& path);
  // The log as the edit shows it, with the exact bytes of m_log while the
  // user has not changed it there.
  std::string LogText() const;
  void ShowLog(const std::string& log);

  ArchiverSession& session_;
  std::vector<std::string> arguments_;
  std::string shownlog_;  // what the edit was last given, line ends LF
};
