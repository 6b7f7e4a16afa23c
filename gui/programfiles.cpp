#include "gui/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "gui/shellservices.h"

std::string HelpManualPath() { return QCoreApplication::applicationFilePath().toStdString() + ".pdf"; }

void OpenHelpManual() { ShellOpen(HelpManualPath()); }

std::string PrivateTempFolder() {
  static QTemporaryDir folder(QDir::tempPath() + "/kavrel-XXXXXX");
  return folder.isValid() ? folder.path().toStdString() : std::string();
}
