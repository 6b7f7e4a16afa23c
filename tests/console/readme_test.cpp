// The README's examples of kavrelc run as they stand, one after another in
// one folder where build/release/kavrelc is the program under test, and
// print what the README shows. A line "..." there stands for any number of
// lines; trailing blanks are not compared.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

struct example {
  std::string command;
  std::vector<std::string> shown;
};

std::string trimmed(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The "$ " commands of the section's indented blocks, each with the lines
// shown after it.
std::vector<example> examplesof(const std::string& readme, const std::string& section) {
  std::vector<example> examples;
  std::istringstream lines(readme);
  std::string line;
  bool inside = false;
  bool open = false;         // the last example takes the lines that follow
  std::size_t blanks = 0;   // blank lines met since its last line
  while (std::getline(lines, line)) {
    if (line.starts_with("## ")) inside = line == "## " + section;
    if (!inside) continue;
    if (line.starts_with("    $ ")) {
      examples.push_back({line.substr(6), {}});
      open = true;
    } else if (line.starts_with("    ") && open) {
      examples.back().shown.insert(examples.back().shown.end(), blanks, "");
      examples.back().shown.push_back(trimmed(line.substr(4)));
    } else if (!line.empty()) {
      open = false;
    }
    blanks = line.empty() ? blanks + 1 : 0;
  }
  return examples;
}

// True when `printed` matches `shown`, "..." matching any run of lines.
bool matches(const std::vector<std::string>& shown, std::size_t s, const std::vector<std::string>& printed,
             std::size_t p) {
  if (s == shown.size()) return p == printed.size();
  if (shown[s] == "...") {
    for (std::size_t k = p; k <= printed.size(); ++k)
      if (matches(shown, s + 1, printed, k)) return true;
    return false;
  }
  return p < printed.size() && shown[s] == printed[p] && matches(shown, s + 1, printed, p + 1);
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(trimmed(line));
  return lines;
}

}  // namespace

TEST(Readme, UseExamplesPrintWhatTheyShow) {
  const std::string readme = tempfolder::readfile(fs::path(KAVREL_SOURCE_DIR) / "README.md");
  std::vector<example> examples = examplesof(readme, "Use");
  ASSERT_GE(examples.size(), 8u);
  tempfolder folder;
  fs::create_directories(folder.path() / "build" / "release");
  fs::create_symlink(KAVREL_KAVRELC, folder.path() / "build" / "release" / "kavrelc");
  for (const example& e : examples) {
    SCOPED_TRACE(e.command);
    std::string command = "cd " + shellquoted(folder.path().string()) + " && { " + e.command + " ; } </dev/null 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, got);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_TRUE(matches(e.shown, 0, linesof(printed), 0)) << printed;
  }
}
