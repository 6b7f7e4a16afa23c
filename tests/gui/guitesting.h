// What GUI tests share: a fixture with a session of its own and the test
// hook installed (an unanswered modal fails the test), screenshots into the
// build folder, and small helpers that act on controls as a user would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include "archive/archiveoptions.h"
#include "gui/dialog.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "gui/testhook.h"
#include "support/tempfolder.h"

class GuiTest : public testing::Test {
 protected:
  TestHook hook;
  // The program's state as it starts: every test begins a program anew.
  ArchiverSession session;

  void SetUp() override {
    hook.onunanswered = [](const ShownModal& modal) {
      ADD_FAILURE() << "a modal window nobody answered: \"" << modal.caption << "\" " << modal.text;
    };
    installtesthook(&hook);
  }
  void TearDown() override {
    installtesthook(nullptr);
    EXPECT_TRUE(hook.script.empty()) << hook.script.size() << " script steps were never used";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// A GuiTest with a run's progress window open, every hook shown on it at
// once.
class ProgressWindowTest : public GuiTest {
 protected:
  ProgressDialog window{session};

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(window.Create());
    window.SetPumpInterval(std::chrono::milliseconds(0));
    session.g_progressDialog = &window;
  }
  void TearDown() override {
    window.DestroyWindow();
    GuiTest::TearDown();
  }
};

// A GuiTest of engine runs, with a folder of its own.
class EngineRunTest : public GuiTest {
 protected:
  tempfolder folder;
};

// Saves the window's picture as <name>.png in the screenshot folder and
// returns the file's path.
inline std::string savescreenshot(QWidget* window, const std::string& name) {
  // Test processes run side by side: another may make the folder first.
  std::error_code ignored;
  std::filesystem::create_directories(KAVREL_SCREENSHOTS, ignored);
  std::string path = std::string(KAVREL_SCREENSHOTS) + "/" + name + ".png";
  EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
  return path;
}

// Clicks button `id` of `dialog`, as a user would.
inline void clickbutton(Dialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  ASSERT_NE(button, nullptr) << "no button " << id;
  button->click();
}

// Every regular file below `root`, by its path relative to `root`, with
// its bytes: two trees compare equal when they hold the same files.
inline std::map<std::string, std::string> filetree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    files[std::filesystem::relative(item.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}
