// Starts the timed programs with fork and exec and takes their figures from
// wait4. Not posix_spawn: it starts the child in the parent's memory, and
// the kernel then counts the parent's peak as the child's; a forked child
// starts from what the parent holds at that moment, which is little.
#include "bench/processrun.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "bench/workfolder.h"

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

runfigures runprocess(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Memory this process freed goes back first: the child starts from it.
  ::malloc_trim(0);
  int failedstart[2];
  if (::pipe2(failedstart, O_CLOEXEC) != 0) fail("cannot make a pipe");
  auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    const int reason = errno;
    (void)!::write(failedstart[1], &reason, sizeof reason);
    ::_exit(127);
  }
  setrunningchild(child > 0 ? child : 0);
  ::close(failedstart[1]);
  if (child < 0) {
    ::close(failedstart[0]);
    fail("cannot start " + words[0]);
  }
  int reason = 0;
  const bool started = ::read(failedstart[0], &reason, sizeof reason) != sizeof reason;
  ::close(failedstart[0]);
  int exitstatus = 0;
  struct rusage usage {};
  const bool waited = ::wait4(child, &exitstatus, 0, &usage) == child;
  setrunningchild(0);
  if (!waited) fail("cannot wait for " + words[0]);
  runfigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakkib = static_cast<std::size_t>(usage.ru_maxrss);
  stopifinterrupted();
  if (!started) fail("cannot start " + words[0] + ": " + std::strerror(reason));
  if (!WIFEXITED(exitstatus) || WEXITSTATUS(exitstatus) != 0) {
    std::string command;
    for (const std::string& word : words) command += word + " ";
    fail("failed: " + command);
  }
  return figures;
}

bool installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    std::size_t end = folders.find(':');
    std::string folder(folders.substr(0, end));
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
  }
  return false;
}
