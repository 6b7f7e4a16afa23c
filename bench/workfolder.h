// The folder a whole-program run of the benchmark works in: made fresh in
// the temporary folder, removed at the end, also when the run fails or is
// interrupted (Ctrl-C, a hang-up or a kill request end it at the next step).
#pragma once

#include <sys/types.h>

#include <filesystem>

class workfolder {
 public:
  // Makes "kavrel-<kind>-XXXXXX" in the temporary folder and starts to
  // catch the signals that end a run. Throws when the folder cannot be made.
  explicit workfolder(const char* kind);
  workfolder(const workfolder&) = delete;
  workfolder& operator=(const workfolder&) = delete;
  ~workfolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Throws when an ending signal came since the run started, so that the
// work folder is removed on the way out.
void stopifinterrupted();

// The child process the run waits for, 0 for none: an ending signal is
// passed on to it, so that the run need not wait for its step to finish.
void setrunningchild(pid_t child);
