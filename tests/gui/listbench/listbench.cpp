// How long the information window takes to list a large archive: an XML
// header of many entries (made by an "-xmlon" run over a tree of empty
// files), listed through the engine main into an information window on
// the offscreen platform, until the filled window has been painted.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "gui/infodialog.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "support/tempfolder.h"

namespace {

double secondssince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakkilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ArchiverSession session;
  const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 131072;

  tempfolder folder;
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < entries; ++k)
    folder.write("tree/d" + std::to_string(k / 1024) + "/f" + std::to_string(k), "");
  ProgressDialog progress(session);
  progress.Create();
  session.g_progressDialog = &progress;
  std::string made = session.RunArchiver({"kavrel", "-xmlon", folder / "list", folder / "tree"});
  std::printf("made an XML header of %d entries in %.1f s\n", entries, secondssince(start));
  long before = peakkilobytes();

  ArchiveInfoDialog* info = OpenInfoDialog(session, nullptr);
  start = std::chrono::steady_clock::now();
  session.RunArchiver({"kavrel", "-v", "-de", folder / "list.xml"});
  double listed = secondssince(start);
  info->window()->repaint();
  QApplication::processEvents();
  double painted = secondssince(start);
  std::printf("listed %d rows in %.2f s, window painted after %.2f s (%.0f rows/s); peak memory %ld MB, %ld MB "
              "before the listing\n",
              info->m_rowCount, listed, painted, info->m_rowCount / listed, peakkilobytes() / 1024,
              before / 1024);
  progress.DestroyWindow();
  return info->m_rowCount == entries ? 0 : 1;
}
