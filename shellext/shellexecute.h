// The shell's "open": starts a program with a parameter string, as the other
// platform's shell does, with no command interpreter in between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int SW_SHOW = 5;

// Results of ShellExecuteA: above 32 the program was started.
constexpr std::intptr_t SE_ERR_FNF = 2;        // no such program
constexpr std::intptr_t SE_ERR_OOM = 8;        // out of memory or processes
constexpr std::intptr_t SE_ERR_BADLENGTH = 24;  // the arguments pass the system's limits
constexpr std::intptr_t SE_ERR_NOASSOC = 31;   // a verb other than "open"
constexpr std::intptr_t shellexecutestarted = 33;

// Splits a parameter string into arguments by the other platform's C runtime
// rules: blanks (space, tab) separate arguments outside quotes; a double quote
// toggles quoting; 2n backslashes before a quote give n backslashes and the
// quote acts, 2n+1 give n backslashes and a literal quote; other backslashes
// are literal. A quoted empty text is an empty argument.
std::vector<std::string> splitcommandline(std::string_view parameters);

// The parameter-string form of `path`: it comes back from splitcommandline
// as one argument, unchanged, whatever it holds. An ordinary path is only
// put between double quotes.
std::string quotedargument(std::string_view path);

// The executable file `program` names: itself when it holds a '/', else the
// first executable regular file of that name in the folders of PATH. Empty
// when there is none.
std::string findprogram(const std::string& program);

// Whether the system passes `arguments` (argument 0 included) to a new
// program beside the caller's environment: no argument longer than 128 KiB,
// and all of them with the environment within ARG_MAX.
bool withinargumentlimits(const std::vector<std::string>& arguments);

// Starts `file`, found as findprogram finds it, with argument 0 `file` and
// then the arguments of `parameters`, in `directory` when one is given. The
// program is detached: it is not a child of the caller, so it never waits on
// the caller nor is left as a zombie. `verb` must be null or "open"; `window`
// and `show` are not used. Arguments the system would refuse start nothing
// and give SE_ERR_BADLENGTH.
std::intptr_t ShellExecuteA(void* window, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);
