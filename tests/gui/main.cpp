// The GUI tests' main: Qt on its offscreen platform (no display server)
// unless QT_QPA_PLATFORM names another, then the tests.
#include <gtest/gtest.h>

#include <QApplication>

// Fontconfig keeps its caches until the process ends; a process that ends
// inside Qt's event loop (Cancel) reports them as leaks otherwise.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
