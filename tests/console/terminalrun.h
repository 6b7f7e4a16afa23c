// Runs the built kavrelc with each of its standard streams on a new
// pseudo-terminal or on a pipe, as a user's terminal, a pipeline or a
// redirection gives them, types keys when it waits for them, and collects
// what it writes to each. A deadline only guards against a run that hangs:
// reaching it is a failure, never a result a test waits for.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Which standard streams are the terminal; the others are pipes.
struct terminalstreams {
  bool input = true;
  bool output = true;
  bool error = true;
};

class terminalkavrelc {
 public:
  terminalkavrelc(const std::filesystem::path& folder, std::vector<std::string> arguments, terminalstreams on)
      : on_(on) {
    termios settings{};
    int slave = -1;
    if (openpty(&terminal_, &slave, nullptr, nullptr, nullptr) != 0) return;
    // The bytes as the program writes them: no "\n" made into "\r\n".
    tcgetattr(slave, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(slave, TCSANOW, &settings);
    int input[2], output[2], error[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) return;
    arguments.insert(arguments.begin(), "kavrelc");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    child_ = fork();
    if (child_ == 0) {
      // The terminal is the run's own controlling terminal, so that Ctrl-C
      // typed on it interrupts the run.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(on.input ? slave : input[0], STDIN_FILENO);
      dup2(on.output ? slave : output[1], STDOUT_FILENO);
      dup2(on.error ? slave : error[1], STDERR_FILENO);
      if (slave > STDERR_FILENO) close(slave);
      if (chdir(folder.c_str()) != 0) _exit(127);
      execv(KAVREL_KAVRELC, argv.data());
      _exit(127);
    }
    close(slave);
    close(input[0]);
    close(output[1]);
    close(error[1]);
    input_ = input[1];
    output_ = output[0];
    error_ = error[0];
    if (child_ < 0) closeall();
    for (int k = 0; k < 3; ++k) ended_[k] = (k == 0 ? terminal_ : k == 1 ? output_ : error_) < 0;
  }
  ~terminalkavrelc() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    closeall();
  }
  terminalkavrelc(const terminalkavrelc&) = delete;
  terminalkavrelc& operator=(const terminalkavrelc&) = delete;

  bool started() const { return child_ > 0; }

  // What it wrote so far: on the terminal, and on each piped stream.
  std::string terminal, output, error;

  // Reads until `text` has appeared on the terminal (or on a piped output
  // or error stream) `times` times in all; false when the run ended first.
  bool waitfor(std::string_view text, int times = 1) {
    return readuntil([&] {
      int seen = 0;
      for (const std::string* stream : {&terminal, &output, &error})
        for (std::size_t at = stream->find(text); at != std::string::npos; at = stream->find(text, at + 1)) ++seen;
      return seen >= times;
    });
  }
  // Reads until the run reads a key or a line from the terminal (it has
  // turned the terminal's echo off); false when the run ended first.
  bool waitforread() { return readuntil([&] { return !echoing(); }); }

  // Keys typed on the terminal, or written to piped input.
  void type(std::string_view keys) {
    int to = on_.input ? terminal_ : input_;
    if (to >= 0) (void)!write(to, keys.data(), keys.size());
  }
  // Ends piped input.
  void endinput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Stops the terminal's output as Ctrl-S does: from then on the run waits
  // in its next write to it. True once the stop has taken effect.
  bool stopterminal() {
    if (terminal_ < 0 || write(terminal_, "\x13", 1) != 1) return false;
    // A probe of our own on the terminal: a write to it finds no room once
    // the output is stopped.
    int probe = open(ptsname(terminal_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return false;
    bool stopped = readuntil([&] { return write(probe, "", 1) < 0 && errno == EAGAIN; });
    close(probe);
    return stopped;
  }

  pid_t pid() const { return child_; }
  // True while the terminal echoes what is typed line by line, as a shell
  // leaves it; false while the run reads a key or a line without echo.
  bool echoing() const {
    termios settings{};
    return tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO) != 0 &&
           (settings.c_lflag & ICANON) != 0;
  }
  // Reads everything until the run ends and gives its exit status: -1 when
  // it did not end by itself before the deadline, or was ended by a signal.
  int finish() {
    readuntil([] { return false; });
    if (child_ <= 0) return status_;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
    return -1;
  }

 private:
  // Reads what the run writes until `done` holds, the run has ended and
  // every stream is drained, or the deadline passes.
  template <typename condition>
  bool readuntil(condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string* into[3] = {&terminal, &output, &error};
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      pollfd streams[3] = {{ended_[0] ? -1 : terminal_, POLLIN, 0},
                           {ended_[1] ? -1 : output_, POLLIN, 0},
                           {ended_[2] ? -1 : error_, POLLIN, 0}};
      int open = 0;
      for (const pollfd& stream : streams) open += stream.fd >= 0;
      if (open == 0) return reaped() && done();
      if (poll(streams, 3, 10) < 0 && errno != EINTR) return false;
      for (int k = 0; k < 3; ++k) {
        if (streams[k].fd < 0 || streams[k].revents == 0) continue;
        char buffer[4096];
        ssize_t got = read(streams[k].fd, buffer, sizeof buffer);
        if (got > 0) {
          into[k]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          // The run's end closes every stream (a terminal answers EIO);
          // the terminal stays open, so its settings can still be read.
          ended_[k] = true;
        }
      }
    }
    return false;
  }

  bool reaped() {
    if (child_ <= 0) return true;
    int status = 0;
    if (waitpid(child_, &status, 0) != child_) return false;
    child_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  void closeall() {
    for (int* fd : {&terminal_, &input_, &output_, &error_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  terminalstreams on_;
  bool ended_[3] = {false, false, false};  // terminal, output, error
  pid_t child_ = -1;
  int status_ = -1;
  int terminal_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
};
