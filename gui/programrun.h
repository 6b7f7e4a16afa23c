// How the dialog program was started, how its windows end it, and the rule
// that one engine run goes at a time. The engine's state is the process's,
// and a run keeps every window live by handling events while it works: a
// window command that arrives during a run must start nothing.
#pragma once

// A program started with arguments runs them and ends: closing its
// information window, or extracting from it, ends the program. Said once
// at the start, when nothing is ending yet.
void SetStartedWithArguments(bool started);
bool StartedWithArguments();

// Asks the program to end with exit code 0: its main waits for this and
// returns.
void EndProgram();
bool ProgramEnding();

// True while an engine run or a single-entry command is in progress.
bool RunInProgress();

// Marks a run in progress for its lifetime. Check `started`: false when
// another run was in progress already, and this one must not go on.
class RunGuard {
 public:
  RunGuard();
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};
