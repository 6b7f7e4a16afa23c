// Runs the built kavrelc in a folder with given arguments and standard
// input, and gives back what it printed and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

struct kavrelcresult {
  int status = -1;
  std::string output;
};

inline std::string shellquoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted.append("'\\''");
    else quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

// `input` is what standard input holds; it ends after it (never a terminal).
inline kavrelcresult runkavrelc(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                const std::string& input = "") {
  std::filesystem::path inputfile = folder.parent_path() / (folder.filename().string() + ".stdin");
  std::ofstream(inputfile, std::ios::binary) << input;
  // Built by appending: g++ 12 warns wrongly about chained concatenation here.
  std::string command = "cd ";
  command.append(shellquoted(folder.string())).append(" && ").append(shellquoted(KAVREL_KAVRELC));
  for (const std::string& argument : arguments) command.append(" ").append(shellquoted(argument));
  command.append(" < ").append(shellquoted(inputfile.string())).append(" 2>&1");
  kavrelcresult result;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::filesystem::remove(inputfile);
  return result;
}
