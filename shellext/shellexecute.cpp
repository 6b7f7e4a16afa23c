// Program start for the shell's "open".
#include "shellext/shellexecute.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Only space and tab separate arguments; a newline, carriage return or any other byte stays inside
// the argument being built.
bool isblank(char c) { return c == ' ' || c == '\t'; }

// stat follows symbolic links, so a link to an executable regular file passes. A directory with
// execute permission fails the S_ISREG test, and access checks the real user's permission to
// execute.
bool isexecutablefile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The loop keeps two states: inargument says a started argument is pending, and quoted says blanks
// are literal. Trace of the text a\\\"b "c d": the run of three backslashes before a quote gives
// one backslash and a literal quote. The blank then ends the first argument, a\"b. The quoted part
// gives c d as one argument, and an unclosed quote at the end still keeps the text read so far.
std::vector<std::string> splitcommandline(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool inargument = false, quoted = false;
  std::size_t at = 0;
  while (at < parameters.size()) {
    char c = parameters[at];
    if (isblank(c) && !quoted) {
      if (inargument) arguments.push_back(std::move(current));
      current.clear();
      inargument = false;
      ++at;
      continue;
    }
    inargument = true;
    if (c == '\\') {
      // The whole run of backslashes is measured first, because its meaning depends on whether a
      // quote follows it. For example, two backslashes before a quote give one backslash, and the
      // quote is left for the next pass to toggle quoting.
      std::size_t end = parameters.find_first_not_of('\\', at);
      if (end == std::string_view::npos) end = parameters.size();
      std::size_t run = end - at;
      at = end;
      if (at < parameters.size() && parameters[at] == '"') {
        current.append(run / 2, '\\');
        if (run % 2 == 1) {
          current.push_back('"');
          ++at;
        }
      } else {
        current.append(run, '\\');
      }
      continue;
    }
    // The quote sets inargument even though it adds no character, so "" alone yields one empty
    // argument.
    if (c == '"') quoted = !quoted;
    else current.push_back(c);
    ++at;
  }
  // A trailing blank has already pushed its argument, so this only catches an argument that runs
  // to the end of the text.
  if (inargument) arguments.push_back(std::move(current));
  return arguments;
}

// Trace of a\"b: the backslash is counted, and at the quote two more are added before it, giving
// "a\\\"b". That is three backslashes and a quote, which splitcommandline reads back as one
// backslash and a literal quote.
std::string quotedargument(std::string_view path) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : path) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes before a quote are read in pairs: double them, then escape the quote.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted.push_back(c);
  }
  quoted.append(backslashes, '\\');  // so the closing quote stays a quote
  quoted.push_back('"');
  return quoted;
}

// A name holding a slash is checked as it stands, relative to the current folder when not
// absolute. Empty PATH entries are skipped, so with PATH=/a::/b only /a and /b are tried.
std::string findprogram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isexecutablefile(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      std::string candidate = std::string(folder) + "/" + program;
      if (isexecutablefile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

bool withinargumentlimits(const std::vector<std::string>& arguments) {
  // The kernel's limit for one argument: 32 pages, its terminator included.
  constexpr std::size_t longestargument = 128 * 1024;
  // sysconf gives -1 when the limit is indeterminate; the final test then accepts any total.
  long limit = sysconf(_SC_ARG_MAX);
  std::size_t total = 0;
  for (const std::string& argument : arguments) {
    if (argument.size() + 1 > longestargument) return false;
    // Each argument costs its bytes, its terminator and one pointer slot in argv. For example, an
    // argument of 131071 characters fits (131072 with the terminator) and one of 131072 does not.
    total += argument.size() + 1 + sizeof(char*);
  }
  for (char** variable = environ; *variable != nullptr; ++variable) total += std::strlen(*variable) + 1 + sizeof(char*);
  // The added pointer is the null that ends argv.
  return limit <= 0 || total + sizeof(char*) <= static_cast<std::size_t>(limit);
}

std::intptr_t ShellExecuteA(void*, const char* verb, const char* file, const char* parameters,
                            const char* directory, int) {
  // A null verb counts as "open".
  if (verb != nullptr && std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  if (file == nullptr) return SE_ERR_FNF;
  // Everything the new process needs is made before forking: between fork and
  // exec only async-signal-safe calls are made.
  std::string program;
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  try {
    program = findprogram(file);
    if (program.empty()) return SE_ERR_FNF;
    // The program's path was resolved above, but argument 0 below is the file as the caller wrote
    // it.
    arguments = splitcommandline(parameters != nullptr ? parameters : "");
    arguments.insert(arguments.begin(), file);
    // Refused here, where the caller hears of it: the exec would fail in a
    // grandchild nobody waits for.
    if (!withinargumentlimits(arguments)) return SE_ERR_BADLENGTH;
    // argv points into the strings of arguments, so arguments must not change from here on; a
    // reallocation or move would leave these pointers dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return SE_ERR_OOM;
  }

  pid_t child = fork();
  // When the first fork fails, nothing has been started.
  if (child < 0) return SE_ERR_OOM;
  if (child == 0) {
    // The grandchild is orphaned at once and adopted by init, which reaps it.
    pid_t grandchild = fork();
    // The middle process exits at once, with 0 only when the grandchild was forked; its status is
    // what the caller's waitpid reads. _exit skips atexit handlers and does not flush the stdio
    // buffers copied from the caller.
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives exec, so the caller's blocked signals are cleared here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored SIGPIPE would stay ignored across exec, so it is put back to its default.
    signal(SIGPIPE, SIG_DFL);
    // A new session takes the program out of the caller's process group and controlling terminal.
    setsid();
    if (directory != nullptr && chdir(directory) != 0) _exit(127);
    // Every descriptor above standard error is closed, so the program inherits none of the
    // caller's other files.
    closefrom(3);
    // The resolved path is run, so PATH is not searched a second time.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other error leaves status at 0, which
  // reads as an exit of 0.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // This reports only whether the grandchild was forked. A failed chdir or exec ends the
  // grandchild with 127, which no one reads.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? shellexecutestarted : SE_ERR_OOM;
}
