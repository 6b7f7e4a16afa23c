// Raw single-byte reads through read(2), so key and word reads share one
// position in the input whether or not it is a terminal.
#include "platform/keyboard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace {

termios savedterminal;
volatile sig_atomic_t terminalchanged = 0;
struct sigaction savedinterrupt;
struct sigaction savedterminate;

void restoreterminal() {
  if (terminalchanged) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedterminal);
    terminalchanged = 0;
  }
}

// Ctrl-C while a key is awaited: put the terminal back, then let the signal
// do what it would have done.
void oninterrupt(int signalnumber) {
  restoreterminal();
  sigaction(SIGINT, &savedinterrupt, nullptr);
  sigaction(SIGTERM, &savedterminate, nullptr);
  raise(signalnumber);
}

// Puts the terminal into single-key mode without echo for its lifetime.
class rawterminal {
 public:
  explicit rawterminal(bool keyatonce) {
    if (tcgetattr(STDIN_FILENO, &savedterminal) != 0) return;
    termios raw = savedterminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (keyatonce) {
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
    }
    struct sigaction handler {};
    handler.sa_handler = oninterrupt;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGINT, &handler, &savedinterrupt);
    sigaction(SIGTERM, &handler, &savedterminate);
    terminalchanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      terminalchanged = 0;
      undohandlers();
    }
    active_ = terminalchanged != 0;
  }
  ~rawterminal() {
    if (!active_) return;
    restoreterminal();
    undohandlers();
  }
  rawterminal(const rawterminal&) = delete;
  rawterminal& operator=(const rawterminal&) = delete;

 private:
  static void undohandlers() {
    sigaction(SIGINT, &savedinterrupt, nullptr);
    sigaction(SIGTERM, &savedterminate, nullptr);
  }
  bool active_ = false;
};

int readbyte() {
  unsigned char byte = 0;
  for (;;) {
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return nokey;
  }
}

bool stdinisterminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace

bool isterminal(std::FILE* stream) {
  int descriptor = stream != nullptr ? fileno(stream) : -1;
  return descriptor >= 0 && isatty(descriptor) == 1;
}

bool terminalsession() { return stdinisterminal() && isatty(STDOUT_FILENO) == 1; }

int readkey() {
  if (!stdinisterminal()) return readbyte();
  rawterminal terminal(true);
  return readbyte();
}

std::string readline(std::size_t maxkeep) {
  std::optional<rawterminal> quiet;
  if (stdinisterminal()) quiet.emplace(false);
  std::string line;
  for (int byte = readbyte(); byte != nokey && byte != '\n'; byte = readbyte())
    if (line.size() < maxkeep) line.push_back(static_cast<char>(byte));
  return line;
}
