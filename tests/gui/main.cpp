// The GUI tests' main: Qt on its offscreen platform (no display server)
// unless QT_QPA_PLATFORM names another, then the tests.
#include <gtest/gtest.h>

#include <QApplication>

// Fontconfig keeps its caches until the process ends; a process that ends
// inside Qt's event loop (Cancel) reports them as leaks otherwise.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// The offscreen platform says what it cannot do (size a window to its
// contents, raise it, grab the keyboard), and a machine without a desktop
// session has no runtime folder for the file chooser; every other message
// goes through.
QtMessageHandler qtdefault = nullptr;
void quietoffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support") || message.contains("XDG_RUNTIME_DIR")) return;
  qtdefault(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qtdefault = qInstallMessageHandler(quietoffscreen);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
