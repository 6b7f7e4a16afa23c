// Two roads at the same time in one process, on two threads, each with a
// recording host of its own: each host hears only its own run's calls, and
// each run leaves the same files and makes the same calls as it does alone.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <thread>

#include "archive/createroad.h"
#include "archive/extraction.h"
#include "console/treecompare.h"
#include "support/fullrecorder.h"
#include "support/generateddata.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::string text(const generated::bytes& content) { return std::string(content.begin(), content.end()); }

// What one run left: its result, the files below its folder (inputs
// aside) and its host's calls.
struct runresult {
  status result = status::ok;
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
};

void expectsame(const runresult& beside, const runresult& alone) {
  EXPECT_EQ(beside.result, alone.result);
  EXPECT_TRUE(beside.files == alone.files);
  EXPECT_EQ(firstdifference(beside.calls, alone.calls), "none");
}

// One side of the pair: a folder of its own with an input tree "in", the
// option words its archive is made with, and its two roads: "arc" made of
// "in", and "arc" restored into "out".
class side {
 public:
  side(std::vector<std::string> words, std::uint32_t seed) : words_(std::move(words)) {
    constexpr std::size_t size = 40 * 1024 + 7;
    folder_.write("in/prose.txt", text(generated::prose(size, seed)));
    folder_.write("in/sub/markup.html", text(generated::markup(size, seed + 1)));
    folder_.write("in/sub/program.exe", text(generated::executable(size, seed + 2)));
    folder_.write("in/mix.bin", text(generated::binarymix(size, seed + 3)));
    folder_.write("in/copy.txt", text(generated::prose(size, seed)));
    folder_.write("in/random.jpg", text(generated::random(3 * size, seed + 4)));
  }

  enum class road { create, extract };

  // Readies the folder for `which` (reading a file may change its access
  // time, which the archive keeps: every create starts from the same times)
  // and gives the run, which reports to a recorder of its own.
  std::function<runresult()> prepare(road which, unsigned workers) {
    if (which == road::create) {
      fs::remove(folder_.path() / "arc");
      for (const auto& item : fs::recursive_directory_iterator(folder_.path() / "in")) {
        const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, item.path().c_str(), times, 0), 0);
      }
    } else {
      fs::remove_all(folder_.path() / "out");
    }
    return [this, which, workers] {
      fullrecorder recorder;
      runresult made;
      archivesettings options;
      for (const std::string& word : words_) applyoptionword(*matchoptionword(word), options);
      if (which == road::create) {
        createrun run(recorder, options);
        run.workers = workers;
        made.result = run.run(std::vector<std::string>{folder_ / "arc", folder_ / "in"});
      } else {
        extractrun run(recorder, options);
        run.workers = workers;
        run.basefolder = folder_ / "out";
        made.result = run.extractarchive(folder_ / "arc");
      }
      made.calls = recorder.lines();
      made.files = treeof(folder_.path());
      for (auto it = made.files.begin(); it != made.files.end();)
        it = it->first.starts_with("in") ? made.files.erase(it) : std::next(it);
      return made;
    };
  }

 private:
  std::vector<std::string> words_;
  tempfolder folder_;
};

}  // namespace

TEST(SideRoads, TwoRoadsAtOnceEachReportOnlyToTheirOwnHostAndEndAsAlone) {
  using road = side::road;
  struct pairing {
    road first, second;
  };
  const pairing pairings[] = {
      {road::create, road::create}, {road::extract, road::extract}, {road::create, road::extract}};
  for (unsigned workers : {1u, 3u}) {
    // Block coder and passphrase on one side, text coder on the other.
    side one({"-c1", "-p:opensesame"}, 11), two({"-d1"}, 23);
    for (const pairing& p : pairings) {
      SCOPED_TRACE(std::to_string(workers) + " workers, roads " + std::to_string(static_cast<int>(p.first)) +
                   std::to_string(static_cast<int>(p.second)));
      // The archives an extraction reads, made alone.
      for (side* s : {&one, &two}) ASSERT_EQ(s->prepare(road::create, 1)().result, status::ok);
      const runresult firstalone = one.prepare(p.first, workers)();
      const runresult secondalone = two.prepare(p.second, workers)();
      ASSERT_EQ(firstalone.result, status::ok);
      ASSERT_EQ(secondalone.result, status::ok);

      std::function<runresult()> first = one.prepare(p.first, workers), second = two.prepare(p.second, workers);
      runresult firstbeside, secondbeside;
      std::latch start(2);
      std::thread other([&] {
        start.arrive_and_wait();
        secondbeside = second();
      });
      start.arrive_and_wait();
      firstbeside = first();
      other.join();
      expectsame(firstbeside, firstalone);
      expectsame(secondbeside, secondalone);
    }
  }
}
