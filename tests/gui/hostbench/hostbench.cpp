// What the GUI host costs a create run: the same run of a few hundred small
// files through the console host (writing to /dev/null) and through the GUI
// host with its progress window open, alternated several times in one
// process, with the median of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QApplication>

#include "archive/archiveoptions.h"
#include "archive/createroad.h"
#include "console/consolehost.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "support/tempfolder.h"

namespace {

// Small files of words, as a source tree or a folder of notes holds them.
void makefiles(const tempfolder& folder, int count) {
  std::mt19937 random(20261212);
  const char* words[] = {"archive", "entry", "folder", "header", "window", "block", "stream", "coder",
                         "name", "size", "path", "data", "\n", "\t", "{", "}", ";", "0x1f"};
  for (int k = 0; k < count; ++k) {
    std::string text;
    std::size_t size = 500 + random() % 3500;
    while (text.size() < size) text.append(words[random() % std::size(words)]).push_back(' ');
    folder.write("tree/d" + std::to_string(k % 10) + "/f" + std::to_string(k) + ".txt", text);
  }
}

double timedcreaterun(enginehost& host, const tempfolder& folder, int run) {
  archivesettings options;
  const std::string arguments[] = {folder / ("run" + std::to_string(run) + ".kvz"), folder / "tree"};
  auto start = std::chrono::steady_clock::now();
  status result = createrun(host, options).run(arguments);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != status::ok) std::fprintf(stderr, "run %d failed\n", run);
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  const int rounds = 7;
  tempfolder folder;
  makefiles(folder, files);

  std::FILE* sink = std::fopen("/dev/null", "w");
  consolehost console(consolehost::setup{sink, sink, true});
  ArchiverSession session;
  std::vector<double> consoletimes, guitimes;
  for (int round = 0; round < rounds; ++round) {
    consoletimes.push_back(timedcreaterun(console, folder, 2 * round));

    ProgressDialog window(session);
    window.Create();
    session.g_progressDialog = &window;
    guitimes.push_back(timedcreaterun(session.host(), folder, 2 * round + 1));
    window.DestroyWindow();
  }
  std::fclose(sink);
  double consolemedian = median(consoletimes), guimedian = median(guitimes);
  std::printf("create run of %d files (%d rounds, medians): console host %.3f s, GUI host %.3f s, "
              "GUI / console %.2f\n",
              files, rounds, consolemedian, guimedian, guimedian / consolemedian);
  return 0;
}
