// The dialog program's state from its start to its end, in one object: the
// option settings of its runs, the progress window of the run in hand and
// the newest information window, the one overwrite prompt with its answer
// state, the folder the next extraction writes below, how the program was
// started and whether it is ending, and the GUI host its runs report to,
// which it hands itself. The engine main and the hooks of the progress
// window are its operations; every window is made with it and reaches it
// through the reference it keeps. Between runs nothing else carries over.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/archiveoptions.h"
#include "engine/status.h"
#include "gui/guihost.h"
#include "gui/promptdialogs.h"

class ArchiveInfoDialog;
class Dialog;
class ProgressDialog;
class QTemporaryDir;
class roadrun;

class ArchiverSession {
 public:
  ArchiverSession();
  ~ArchiverSession();
  ArchiverSession(const ArchiverSession&) = delete;
  ArchiverSession& operator=(const ArchiverSession&) = delete;

  // ---- The engine main (archiver.cpp). One call is one run: the create
  // road, an extraction road or a listing ("-v"), from an argument vector in
  // the console program's vocabulary plus the dialog program's words "-dcm"
  // (the run makes its own progress window) and "-PROMPT" (no effect here).
  // Progress goes to the progress window, errors to message boxes, and the
  // run's outcome comes back as a text for the main window's log. The option
  // settings go back to their defaults after every run, the passphrase, the
  // filter and the extraction base folder included: each run uses what its
  // caller gives it and nothing an earlier run left.
  //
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
  // The folder the next extraction run writes below when the progress
  // window names none; empty for the archive's own folder. A relative folder
  // is taken from the folder the program started in. Every run ends it.
  void SetExtractBaseFolder(const std::string& folder);

  // The option settings of the runs; each run restores their defaults.
  archivesettings archiveoptions;
  // The progress window of the run in hand, or null. Cleared when that
  // window is destroyed.
  ProgressDialog* g_progressDialog = nullptr;
  // The newest information window, which a listing fills; null once it is
  // gone.
  ArchiveInfoDialog* g_infoDialog = nullptr;
  // The one overwrite prompt, whose last answer is the answer state of the
  // information window's commands until an extraction run starts it again.
  OverwritePromptDialog g_overwritePrompt;
  // What SetExtractBaseFolder set; empty at start.
  std::string g_extractBaseFolder;
  // 1 while the run in hand has made its own progress window ("-dcm").
  int g_ownProgressDialog = 0;

  // The host the session's runs report to.
  guihost& host() { return host_; }

  // ---- The hooks on the progress window of the run in hand
  // (g_progressDialog); each does nothing when there is none. While the run
  // is paused each waits until it goes on, so a paused run shows nothing
  // new.
  void SetFileStatus(const std::string& text);   // the file line (905)
  void SetCountStatus(const std::string& text);  // the count line (924)
  void SetCaption(const std::string& text);      // the window's caption
  void SetFileProgress(int percent);             // bar 1004
  void SetStepProgress(int percent);             // bar 1006
  // Bar 1003, and the caption becomes "<percent>% complete".
  void SetTotalProgress(int percent);
  // While the run is paused: handles events, 100 ms at a time, until
  // Continue (or until the window goes).
  void WaitWhilePaused();
  // The file bar's position (0 when there is no window).
  int FileProgressPosition();
  // Cancel's clean-up before it ends the process: halts the workers of the
  // road in hand, then removes what the runs in progress created so far
  // (their work files, the staging file of the entry being restored);
  // files that existed before stay as they were. The streams still open on
  // them are closed as the process ends. The private folder goes too, as
  // it goes when the session ends.
  void RemoveTempFiles();

  // ---- How the program runs. A program started with arguments runs them
  // and ends: closing its information window, or extracting from it, ends
  // the program. Said once at the start, when nothing is ending yet.
  void SetStartedWithArguments(bool started);
  bool StartedWithArguments() const { return startedwitharguments_; }
  // Asks the program to end with exit code 0: its main waits for this and
  // returns.
  void EndProgram();
  bool ProgramEnding() const { return ending_; }
  // True while an engine run or a single-entry command is in progress: a
  // window command that arrives while a run handles events starts nothing.
  bool RunInProgress() const { return running_; }

  // A folder of the session's own under the system's temporary folder (only
  // its owner may enter it), made at the first call and removed with its
  // contents when the session ends. Empty when it cannot be made.
  std::string PrivateTempFolder();

  // Marks a run in progress for its lifetime. Check `started`: false when
  // another run was in progress already, and this one must not go on.
  class RunGuard {
   public:
    explicit RunGuard(ArchiverSession& session);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool started() const { return started_; }

   private:
    ArchiverSession& session_;
    bool started_;
  };

  // Names `road` the road in hand while it lives, whose workers Cancel
  // halts before the run's files go.
  class RoadInHand {
   public:
    RoadInHand(ArchiverSession& session, roadrun& road);
    ~RoadInHand();
    RoadInHand(const RoadInHand&) = delete;
    RoadInHand& operator=(const RoadInHand&) = delete;

   private:
    ArchiverSession& session_;
  };

 private:
  class RunEnding;

  // One run past its first steps: the road the arguments name, and the
  // text its log shows.
  std::string RunCommand(std::span<const std::string> arguments, Dialog* starter);
  // The end of an extraction road: the bars and the answer state start
  // again; gives `completion`.
  std::string ExtractionEnding(status result, const char* completion);
  void OpenOwnWindow(Dialog* starter);
  // The folder an extraction writes below: the progress window's, else the
  // one SetExtractBaseFolder set, else (empty) the archive's own.
  std::string ExtractionBase() const;
  // What a hook shows goes to the live window, which pumps when due.
  template <typename Show>
  void ShowOnWindow(Show show);
  // The progress window of the run in hand while it is open, else null.
  ProgressDialog* LiveWindow() const;

  guihost host_{*this};
  std::unique_ptr<ProgressDialog> ownwindow_;  // the progress window a "-dcm" run makes for itself
  roadrun* roadinhand_ = nullptr;
  std::unique_ptr<QTemporaryDir> privatefolder_;
  bool startedwitharguments_ = false;
  bool ending_ = false;
  bool running_ = false;
};

using RunGuard = ArchiverSession::RunGuard;
