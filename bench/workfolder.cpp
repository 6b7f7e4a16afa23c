// The work folder and the signals that end a run. The handler notes the
// signal and passes it on to the child being waited for; the run stops at
// its next check and unwinds, which removes the folder. A handler, unlike
// an ignored signal, is not inherited by the programs the run starts, so
// they still end on Ctrl-C as usual.
#include "bench/workfolder.h"

#include <signal.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace {

volatile sig_atomic_t endingsignal = 0;
volatile sig_atomic_t runningchild = 0;

extern "C" void noteending(int signal) {
  endingsignal = signal;
  if (runningchild != 0) ::kill(runningchild, signal);
}

void catchendingsignals() {
  struct sigaction action {};
  action.sa_handler = noteending;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

workfolder::workfolder(const char* kind) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kavrel-" + std::string(kind) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a work folder in " + pattern);
  path_ = pattern;
  catchendingsignals();
}

workfolder::~workfolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void setrunningchild(pid_t child) { runningchild = child; }

void stopifinterrupted() {
  if (endingsignal != 0) throw std::runtime_error("interrupted by signal " + std::to_string(endingsignal));
}
