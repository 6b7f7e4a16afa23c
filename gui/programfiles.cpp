/*
 * Finds the manual "kavrel.pdf" beside the program and opens it with the desktop's viewer. It
 * looks first in the installed place under ../share/doc/kavrel, then in the program's own folder.
 * When neither holds the file, it shows a message box instead.
 */
#include "gui/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "gui/shellservices.h"

namespace {
constexpr const char* manualname = "kavrel.pdf";
}  // namespace

std::string HelpManualPath(const std::string& programfolder) {
  const QDir folder(QString::fromStdString(programfolder));
  // The installed copy wins over a build-tree copy, and cleanPath folds the "..", so the returned
  // path has none.
  for (const QString& place : {folder.filePath("../share/doc/kavrel/" + QString(manualname)),
                               folder.filePath(manualname)}) {
    const QString path = QDir::cleanPath(place);
    if (QFileInfo(path).isFile()) return path.toStdString();
  }
  return {};
}

void OpenHelpManual(Dialog* owner, const std::string& programfolder) {
  // An empty folder stands for the running program's folder.
  const std::string folder =
      programfolder.empty() ? QCoreApplication::applicationDirPath().toStdString() : programfolder;
  const std::string manual = HelpManualPath(folder);
  if (manual.empty()) {
    MessageBox(owner, "The help manual " + std::string(manualname) + " is not installed: it is neither in " +
                          folder + "/../share/doc/kavrel nor in " + folder,
               "Error message");
    return;
  }
  ShellOpen(owner, manual);
}
