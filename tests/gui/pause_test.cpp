// Pause holds a whole run: on the road's thread and on every worker,
// creating and extracting, with the text coder and the block coder. While
// paused no input is read (the offsets of every file the run has open stay
// where they are) and no progress reaches the window; without Pause, both
// go on after the same point.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <QMetaObject>

#include "archive/commandline.h"
#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/workcrew.h"
#include "gui/guihost.h"
#include "guitesting.h"
#include "support/generateddata.h"
#include "support/silenthost.h"

namespace fs = std::filesystem;

namespace {

// Where each file below `root` that the process has open stands: by file
// descriptor, the file and its offset.
using openfiles = std::map<int, std::pair<std::string, long long>>;

openfiles openfilesbelow(const fs::path& root) {
  openfiles found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    fs::path target = fs::read_symlink(entry.path(), error);
    if (error || !target.string().starts_with(root.string())) continue;
    int fd = std::stoi(entry.path().filename().string());
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    long long position = -1;
    while (info >> key)
      if (key == "pos:") info >> position;
    found[fd] = {target.string(), position};
  }
  return found;
}

// The GUI host that counts what reaches the window, and at the first
// coding progress either pauses the run of `road` and watches it from
// another thread, or only notes where the run stood.
class watchinghost : public guihost {
 public:
  watchinghost(ArchiverSession& session, fs::path root, bool pausing)
      : guihost(session), session_(session), root_(std::move(root)), pausing_(pausing) {}
  ~watchinghost() override {
    if (watcher_.joinable()) watcher_.join();
  }

  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) override {
    ++shown;
    if (point != codingpoint::compressstart) begin();
    guihost::showprogress(point, done, total, extra);
  }
  // Without workers each comes before the coding reads its next 64 KiB;
  // with them, as the road passes on each file and while it waits.
  void pausepoint() override {
    if (began) ++pausesafter;
    guihost::pausepoint();
  }
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) override {
    ++shown;
    guihost::showprogress(point, done, total, extra);
  }
  void showstatus(hostpoint point, hostvalues values) override {
    ++shown;
    guihost::showstatus(point, values);
  }

  const roadrun* road = nullptr;
  std::atomic<int> shown{0};
  bool began = false;
  // Seen by the watcher: while paused, after the run came to rest, and
  // 2 s later.
  openfiles filesatrest, filesafter;
  int shownatrest = 0, shownafter = 0;
  bool cametorest = false;
  // Without Pause: what was shown up to the first coding progress, and the
  // pause points (each before a further read of input) after it.
  int shownatfirst = 0;
  int pausesafter = 0;

 private:
  void begin() {
    if (began) return;
    began = true;
    shownatfirst = shown;
    if (!pausing_) return;
    ProgressDialog* window = session_.g_progressDialog;
    window->OnPause();
    // Taken on the road's thread: the crew lives while the road is held.
    const workcrew* crew = road->crew();
    watcher_ = std::thread([this, window, crew] {
      // The road waits in the window's pause, every worker in a job at the
      // gate or for room; nobody reads after that.
      auto running = [crew] { return crew != nullptr ? crew->runningworkers() : 0u; };
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!(window->m_paused.heldelsewhere() == 1 && running() == 0) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cametorest = std::chrono::steady_clock::now() < deadline;
      filesatrest = openfilesbelow(root_);
      shownatrest = shown;
      std::this_thread::sleep_for(std::chrono::seconds(2));
      filesafter = openfilesbelow(root_);
      shownafter = shown;
      // Continue, clicked on the window's own thread, where the pause
      // handles events.
      QMetaObject::invokeMethod(window->window(), [window] { window->OnPause(); }, Qt::QueuedConnection);
    });
  }

  ArchiverSession& session_;
  fs::path root_;
  bool pausing_;
  std::thread watcher_;
};

struct pausecase {
  const char* name;
  const char* codingword;  // "-d1" the text coder, "-c1" the block coder
  unsigned workers;
};
void PrintTo(const pausecase& c, std::ostream* out) { *out << c.name; }

class PauseTest : public ProgressWindowTest, public testing::WithParamInterface<pausecase> {
 protected:
  tempfolder folder;

  void SetUp() override {
    ProgressWindowTest::SetUp();
    // Files large enough that each is coded over many pause points.
    constexpr std::size_t size = 768 * 1024;
    for (std::uint32_t k = 0; k < 3; ++k) {
      generated::bytes content = GetParam().codingword == std::string("-d1") ? generated::prose(size, k + 1)
                                                                              : generated::binarymix(size, k + 1);
      folder.write("in/file" + std::to_string(k), std::string(content.begin(), content.end()));
    }
  }

  archivesettings options;

  // Each road reports to `host`; a watching host watches it.
  status create(const std::string& archive, enginehost& host, watchinghost* watching = nullptr) {
    EXPECT_TRUE(applyoptionword(*matchoptionword(GetParam().codingword), options));
    const std::string arguments[] = {folder / archive, folder / "in"};
    createrun run(host, options);
    run.workers = GetParam().workers;
    if (watching != nullptr) watching->road = &run;
    return run.run(arguments);
  }

  status extract(const std::string& archive, watchinghost& watching) {
    extractrun run(watching, options);
    run.workers = GetParam().workers;
    run.basefolder = folder / "out";
    watching.road = &run;
    return run.extractarchive(folder / archive);
  }

  // Runs `road` under a watching host and checks what the watcher saw.
  void watch(bool pausing, const fs::path& root, const std::function<status(watchinghost&)>& road) {
    watchinghost watching(session, root, pausing);
    status result = road(watching);
    EXPECT_EQ(result, status::ok);
    ASSERT_TRUE(watching.began) << "no coding progress";
    if (pausing) {
      EXPECT_TRUE(watching.cametorest) << "the run never came to rest while paused";
      EXPECT_FALSE(watching.filesatrest.empty()) << "no file of the run open while paused";
      EXPECT_EQ(watching.filesafter, watching.filesatrest) << "input read while paused";
      EXPECT_EQ(watching.shownafter, watching.shownatrest) << "progress shown while paused";
    } else {
      EXPECT_GT(watching.shown, watching.shownatfirst) << "no progress after the first";
      EXPECT_GT(watching.pausesafter, 0) << "no input read after the first progress";
    }
  }
};

TEST_P(PauseTest, CreateHoldsEveryThreadWhilePaused) {
  for (bool pausing : {true, false}) {
    SCOPED_TRACE(pausing ? "paused" : "not paused");
    fs::remove(folder / "a.kvz");
    watch(pausing, folder / "in", [&](watchinghost& watching) { return create("a.kvz", watching, &watching); });
    EXPECT_TRUE(fs::exists(folder / "a.kvz"));
  }
}

TEST_P(PauseTest, ExtractHoldsEveryThreadWhilePaused) {
  silenthost quiet;
  ASSERT_EQ(create("a.kvz", quiet), status::ok);
  for (bool pausing : {true, false}) {
    SCOPED_TRACE(pausing ? "paused" : "not paused");
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    watch(pausing, folder / "a.kvz", [&](watchinghost& watching) { return extract("a.kvz", watching); });
    EXPECT_EQ(filetree(folder / "out/in"), filetree(folder / "in"));
  }
}

INSTANTIATE_TEST_SUITE_P(Coders, PauseTest,
                         testing::Values(pausecase{"TextCoderOneWorker", "-d1", 1},
                                         pausecase{"TextCoderEightWorkers", "-d1", 8},
                                         pausecase{"BlockCoderOneWorker", "-c1", 1},
                                         pausecase{"BlockCoderEightWorkers", "-c1", 8}),
                         [](const testing::TestParamInfo<pausecase>& info) { return info.param.name; });

}  // namespace
