// The Canterbury corpus beside the project, when it is there: an extra that
// the extended round trips use. Tests that only need realistic data take
// the generated files (generateddata.h), which every clone has, and the
// corpus files too when they are present.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/generateddata.h"

inline bool corpuspresent() { return std::filesystem::is_directory(KAVREL_CORPUS_DIR); }

// One corpus file's bytes; empty when it is missing.
inline generated::bytes corpusfile(const std::string& name) {
  std::ifstream file(std::filesystem::path(KAVREL_CORPUS_DIR) / name, std::ios::binary);
  return generated::bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every corpus file in name order; none without the corpus.
inline std::vector<generated::namedfile> corpusfiles() {
  std::vector<generated::namedfile> files;
  if (!corpuspresent()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(KAVREL_CORPUS_DIR))
    if (entry.is_regular_file()) files.push_back({entry.path().filename().string(), {}});
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (generated::namedfile& file : files) file.content = corpusfile(file.name);
  return files;
}

// The generated sample files, then the corpus files when they are there.
inline std::vector<generated::namedfile> realisticfiles() {
  std::vector<generated::namedfile> files = generated::samplefiles();
  for (generated::namedfile& file : corpusfiles()) files.push_back(std::move(file));
  return files;
}

// The names of the Canterbury corpus files, for tests made one per file.
inline const std::vector<std::string> canterburynames = {
    "alice29.txt", "asyoulik.txt", "cp.html", "fields.c", "grammar.lsp", "kennedy.xls",
    "lcet10.txt",  "plrabn12.txt", "ptt5",    "sum",      "xargs.1"};
