// One run of a program in a process of its own, timed from its start to its
// end, with the most memory it held.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct runfigures {
  double seconds = 0;
  // The kernel's count of the largest resident set of the process or of
  // any process it waited for (tar's compressor). A new process's count
  // starts from what its parent holds, so the caller keeps that small.
  std::size_t peakkib = 0;
};

// Runs `words` (the first a program, looked up on the search path) with
// nothing to read and standard output discarded. Throws unless it ends with
// status 0, and when the run was interrupted meanwhile.
runfigures runprocess(const std::vector<std::string>& words);

// Whether `program` is found on the search path.
bool installed(const std::string& program);
