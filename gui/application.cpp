#include "gui/application.h"

#include <filesystem>

#include <QApplication>
#include <QSaveFile>

#include "gui/dialogtemplate.h"
#include "gui/mainwindow.h"
#include "gui/session.h"
#include "gui/shellservices.h"

namespace {

// Written whole or not at all: an earlier log is only replaced by a
// complete one.
bool writelog(const std::string& path, const std::string& log, std::string& error) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(log.data(), static_cast<qint64>(log.size())) != static_cast<qint64>(log.size()) ||
      !file.commit()) {
    error = file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace

ArchiverApp::ArchiverApp(ArchiverSession& session, std::vector<std::string> arguments, std::string startfolder)
    : session_(session), arguments_(std::move(arguments)), startfolder_(std::move(startfolder)) {}

std::string ArchiverApp::LogPath() const { return (std::filesystem::path(startfolder_) / "kavrel.log").string(); }

bool ArchiverApp::InitInstance() {
  MainDialog dialog(session_, arguments_);
  if (dialog.DoModal() == idok) {
    std::string error;
    if (!writelog(LogPath(), dialog.m_log, error))
      MessageBox(nullptr, "Unable to save the log as " + LogPath() + ": " + error, "Error message");
  }
  return false;
}

int KavrelMain(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::error_code unknown;
  std::string startfolder = std::filesystem::current_path(unknown).string();
  // The window system sees only the program's name: the arguments are the
  // program's own, whatever options of the window system they look like.
  char name[] = "kavrel";
  char* windowargv[] = {argc > 0 ? argv[0] : name, nullptr};
  int windowargc = 1;
  QApplication application(windowargc, windowargv);
  // The desktop matches the windows to kavrel.desktop: its name and icon.
  QGuiApplication::setDesktopFileName("kavrel");
  ArchiverSession session;
  ArchiverApp(session, std::move(arguments), std::move(startfolder)).InitInstance();
  return 0;
}
