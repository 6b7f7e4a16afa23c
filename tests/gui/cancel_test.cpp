// Cancel in the middle of a run: the process ends with code 0, and only
// what the run had made so far is removed, with every worker of the run
// halted first. An archive from before stays byte for byte as it was;
// files already extracted stay, and no staging file is left. The death
// test's child runs the test again from its start, so it works in the
// folder its parent made, named in its environment.
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/runfiles.h"
#include "gui/guihost.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Whether the process holds a file without a name open below `root`, as a
// staging file is made where the file system can: /proc shows it as
// deleted.
bool unnamedfileopen(const fs::path& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(root.string()) && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

// A host that, once `pauseat` is about to be restored (or at the first
// pause point when it is empty), pauses the run and clicks Cancel while the
// run waits. It ends with code 4 when the run makes no file by then (a
// work file, or a staging file without a name below `root`).
class cancellinghost : public guihost {
 public:
  cancellinghost(ArchiverSession& session, std::string pauseat, fs::path root)
      : guihost(session), session_(session), pauseat_(std::move(pauseat)), root_(std::move(root)),
        armed_(pauseat_.empty()) {}
  void showstatus(hostpoint point, hostvalues values) override {
    if ((point == hostpoint::entrytarget || point == hostpoint::xmlentrytarget) && !values.empty() &&
        values[0].istext() && values[0].text() == pauseat_)
      armed_ = true;
    guihost::showstatus(point, values);
  }
  void pausepoint() override {
    ProgressDialog* window = session_.g_progressDialog;
    if (armed_ && !window->m_paused.paused()) {
      // A worker makes the entry's file as it starts on it, which may come
      // after the entry's turn; a watchdog, not a timing, ends the wait.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (runfilesnow().empty() && !unnamedfileopen(root_)) {
        if (std::chrono::steady_clock::now() > deadline) std::exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      window->m_paused.pause();
      QTimer::singleShot(0, [window] { clickbutton(*window, idcancel); });
    }
    guihost::pausepoint();
  }

 private:
  ArchiverSession& session_;
  std::string pauseat_;
  fs::path root_;
  bool armed_;
};

std::map<std::string, std::string> treeof(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(root))
    tree[fs::relative(item.path(), root).string()] = item.is_directory() ? "<folder>" : tempfolder::readfile(item.path());
  return tree;
}

// Bytes of every value, so the block coder (which has pause points) codes them.
std::string somebytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

constexpr const char* foldervariable = "KAVREL_CANCEL_TEST_FOLDER";

class CancelDeathTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A folder of this run's own, which only the parent removes.
    if (const char* parents = std::getenv(foldervariable)) {
      folder = parents;
    } else {
      own.emplace();
      folder = own->path();
      ASSERT_EQ(setenv(foldervariable, folder.c_str(), 1), 0);
    }
    ASSERT_TRUE(window.Create());
    session.g_progressDialog = &window;
  }
  void TearDown() override {
    window.DestroyWindow();
    unsetenv(foldervariable);
    own.reset();
    GuiTest::TearDown();
  }
  void write(const std::string& name, const std::string& content) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << content;
  }

  std::optional<tempfolder> own;
  fs::path folder;
  ProgressDialog window{session};
};

}  // namespace

// Alone, and with eight workers coding the files after the one written.
TEST_F(CancelDeathTest, MidCreateLeavesTheFolderAsItWas) {
  for (int k = 0; k < 12; ++k) write("data/" + std::to_string(k) + ".bin", somebytes(300000 + 1000 * k));
  write("data/b.bin", somebytes(1000));
  write("data.kvz", "an archive made earlier");
  const std::map<std::string, std::string> before = treeof(folder);
  for (unsigned workers : {1u, 8u}) {
    SCOPED_TRACE(workers);
    EXPECT_EXIT(
        {
          cancellinghost canceller(session, "", folder);
          archivesettings options;
          createrun run(canceller, options);
          run.workers = workers;
          ArchiverSession::RoadInHand inhand(session, run);
          (void)run.run(std::vector<std::string>{(folder / "data").string()});
          std::exit(3);  // reached only when Cancel did not end the process
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(treeof(folder), before);
  }
}

TEST_F(CancelDeathTest, MidExtractionKeepsWhatIsExtractedAndLeavesNoStagingFile) {
  write("data/a.jpg", std::string(2000000, 'a'));  // stored ("-SEL")
  write("data/b.bin", somebytes(300000));         // coded
  archivesettings options;
  options.selective = 1;
  ASSERT_EQ(createrun(session.host(), options).run(std::vector<std::string>{(folder / "data").string()}), status::ok);
  fs::create_directory(folder / "out");
  fs::rename(folder / "data.kvz", folder / "out" / "data.kvz");
  EXPECT_EXIT(
      {
        cancellinghost canceller(session, "b.bin", folder);
        archivesettings extractoptions;
        extractrun run(canceller, extractoptions);
        ArchiverSession::RoadInHand inhand(session, run);
        (void)run.extractarchive((folder / "out" / "data.kvz").string());
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
  std::map<std::string, std::string> after = treeof(folder / "out");
  after.erase("data.kvz");
  EXPECT_EQ(after, (std::map<std::string, std::string>{{"data", "<folder>"}, {"data/a.jpg", std::string(2000000, 'a')}}));
}
