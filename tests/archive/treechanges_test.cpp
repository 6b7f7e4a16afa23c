// Trees that change under a run, and archives made to harm, each run with 1
// and with 8 workers: a folder swapped for a link while extraction is busy
// or waits for an answer, a folder of the inputs swapped after indexing, a
// file rewritten or grown before it is coded. Nothing is written through a
// swapped folder, no archive holds a file that was not under the inputs,
// and the number of workers never changes the files, the calls or the
// result.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/inputfiles.h"
#include "archive/runfiles.h"
#include "support/fullrecorder.h"
#include "support/storedarchive.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// A recorder that does `act` once: when the road says it is about to write
// entry `at` ("-d" or "-de"), when it asks the overwrite question, or when
// it reaches the status point `point` (of the create road) for the `at`-th
// time, counted from 0.
class changinghost : public fullrecorder {
 public:
  enum class when { entrytarget, question, point };
  when trigger = when::entrytarget;
  std::int64_t at = 0;
  hostpoint point = hostpoint::totalsize;
  std::function<void()> act;

  void showstatus(hostpoint shown, hostvalues values) override {
    fullrecorder::showstatus(shown, values);
    const bool target = shown == hostpoint::entrytarget || shown == hostpoint::xmlentrytarget;
    if ((trigger == when::entrytarget && target && numberat(values, 2) == at) ||
        (trigger == when::point && shown == point && pointsseen_++ == at))
      once();
  }
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override {
    if (trigger == when::question) once();
    return fullrecorder::askoverwrite(target, road);
  }

 private:
  void once() {
    if (act) std::exchange(act, nullptr)();
  }
  std::int64_t pointsseen_ = 0;
};

// What a run left: its result, every file, folder and link below the
// folder, and its calls.
struct outcome {
  status result = status::ok;
  std::map<std::string, std::string> tree;
  std::vector<std::string> calls;
};

// Relative path -> content for files, "<folder>" for folders, "<link>" for
// links, which are never followed.
std::map<std::string, std::string> treewithlinks(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    if (item.is_symlink())
      tree[relative] = "<link>";
    else if (item.is_directory())
      tree[relative] = "<folder>";
    else
      tree[relative] = tempfolder::readfile(item.path());
  }
  return tree;
}

void expectsame(const outcome& crew, const outcome& alone) {
  EXPECT_EQ(crew.result, alone.result);
  EXPECT_TRUE(crew.tree == alone.tree);
  EXPECT_EQ(firstdifference(crew.calls, alone.calls), "none");
}

enum class road { binary, xml };
const char* named(road which) { return which == road::binary ? "-d" : "-de"; }

// The entries of an archive below target/, in both forms.
void writearchives(const fs::path& target, const std::vector<storedfile>& files) {
  ASSERT_TRUE(writestoredarchive(target.string(), "arc.kvz", files));
  ASSERT_TRUE(writestoredxml(target.string(), "arc.ba", files));
}

void swapforlink(const fs::path& folder, const fs::path& destination) {
  fs::rename(folder, fs::path(folder.string() + ".old"));
  fs::create_directory_symlink(destination, folder);
}

}  // namespace

class TreeChanges : public ::testing::Test {
 protected:
  // Empties the test's folder for the next run and gives its path.
  fs::path fresh() {
    for (const auto& item : fs::directory_iterator(folder.path())) fs::remove_all(item.path());
    return folder.path();
  }

  // Extracts target/arc.kvz or target/arc.ba.xml into target/, reporting
  // to `host`, with `options` given.
  outcome extract(road which, unsigned workers, changinghost& host, archivesettings options = {}) {
    const fs::path target = folder.path() / "target";
    outcome made;
    {
      extractrun run(host, options);
      run.workers = workers;
      made.result = which == road::binary ? run.extractarchive(target / "arc.kvz")
                                          : run.extractxmlarchive(target / "arc.ba.xml", target / "arc.ba");
    }
    made.tree = treewithlinks(folder.path());
    made.calls = host.lines();
    EXPECT_TRUE(runfilesnow().empty());
    return made;
  }

  // Archives in/ into in.kvz with the option words given.
  outcome create(const std::vector<std::string>& words, unsigned workers, changinghost& host) {
    archivesettings options;
    for (const std::string& word : words) EXPECT_TRUE(applyoptionword(*matchoptionword(word), options)) << word;
    outcome made;
    {
      createrun run(host, options);
      run.workers = workers;
      made.result = run.run(std::vector<std::string>{folder / "in"});
    }
    made.tree = treewithlinks(folder.path());
    made.calls = host.lines();
    EXPECT_TRUE(runfilesnow().empty());
    return made;
  }

  outcome createwithswap(unsigned workers, hostpoint point, int at, changinghost& host);

  tempfolder folder;
};

// A user who can write the extraction folder swaps a folder the run has
// made (sub) for a link to a folder of theirs, once the run has entered it
// for an entry (as it starts, or while the overwrite question waits). The
// entry is refused as its file would be placed, every later entry of sub
// is refused at the link, and nothing reaches the link's target.
TEST_F(TreeChanges, ExtractionNeverWritesThroughAFolderSwappedForALink) {
  std::vector<storedfile> files;
  for (int k = 0; k < 60; ++k)
    files.push_back({"\\sub\\", std::string("f").append(std::to_string(100 + k)),
                     std::string("entry ").append(std::to_string(k))});
  files.push_back({"\\", "last", "after sub"});
  for (road which : {road::binary, road::xml}) {
    for (changinghost::when trigger : {changinghost::when::entrytarget, changinghost::when::question}) {
      SCOPED_TRACE(std::string(named(which)) + (trigger == changinghost::when::question ? " question" : " start"));
      auto run = [&](unsigned workers) {
        const fs::path root = fresh();
        fs::create_directories(root / "outside");
        fs::create_directories(root / "target");
        writearchives(root / "target", files);
        // Entry 10 is there before: with the question trigger, it is asked about.
        if (trigger == changinghost::when::question) folder.write("target/sub/f110", "there before");
        changinghost host;
        host.trigger = trigger;
        host.at = 10;
        host.overwriteanswers = {overwriteanswer::YestoAll};
        host.act = [&] { swapforlink(root / "target" / "sub", root / "outside"); };
        outcome made = extract(which, workers, host);
        EXPECT_EQ(made.result, status::entriesskipped);
        EXPECT_EQ(host.failures(status::folderreplaced), 1);
        EXPECT_EQ(host.failures(status::unsafeentry), 49);
        EXPECT_TRUE(fs::is_empty(root / "outside")) << "written through the link";
        EXPECT_EQ(made.tree["target/sub.old/f109"], "entry 9");
        EXPECT_EQ(made.tree.count("target/sub.old/f110"), trigger == changinghost::when::question ? 1u : 0u);
        EXPECT_EQ(made.tree["target/last"], "after sub");
        return made;
      };
      const outcome alone = run(1);
      expectsame(run(8), alone);
    }
  }
}

// Entries restored ahead of their turn into a folder above their own,
// which did not exist yet: when another makes their folder before their
// turn, the run did not make it, and they are restored anew into it; the
// files, calls and result are those of a run without workers.
TEST_F(TreeChanges, FoldersMadeByAnotherBeforeTheirTurnTakeTheirEntriesAllTheSame) {
  std::vector<storedfile> files = {{"\\", "first", "first"}};
  for (int k = 0; k < 30; ++k) {
    const std::string name = std::string("f").append(std::to_string(100 + k));
    files.push_back({k % 2 == 0 ? "\\sub\\" : "\\sub\\deeper\\", name, std::string("entry ").append(name)});
  }
  for (road which : {road::binary, road::xml}) {
    SCOPED_TRACE(named(which));
    auto run = [&](unsigned workers) {
      const fs::path root = fresh();
      fs::create_directories(root / "target");
      writearchives(root / "target", files);
      changinghost host;
      host.at = 0;
      host.act = [&] { fs::create_directories(root / "target" / "sub" / "deeper"); };
      outcome made = extract(which, workers, host);
      EXPECT_EQ(made.result, status::ok);
      EXPECT_EQ(made.tree["target/sub/deeper/f129"], "entry f129");
      EXPECT_EQ(made.tree["target/sub/f128"], "entry f128");
      return made;
    };
    const outcome alone = run(1);
    expectsame(run(8), alone);
  }
}

// Archives made to harm, on both roads, with 1 and with 8 workers: the same
// files, calls and result, and nothing outside the extraction folder.
TEST_F(TreeChanges, HostileArchivesHaveTheSameOutcomeForAnyNumberOfWorkers) {
  struct hostilecase {
    const char* name;
    std::vector<storedfile> files;
    std::function<void(const fs::path& root)> setup;  // before the run
    std::vector<overwriteanswer> answers;
    status result;
  };
  const auto nothing = [](const fs::path&) {};
  const hostilecase cases[] = {
      {"paths that leave the folder",
       {{"\\", "good.txt", "good"}, {"\\..\\", "evil.txt", "evil"}, {"\\", "..\\evil.txt", "evil"},
        {"\\sub\\..\\..\\", "evil", "evil"}, {"\\..\\outside\\", "victim", "evil"}, {"C:\\", "evil.txt", "evil"},
        {"", "evil.txt", "evil"}, {"\\", "/evil.txt", "evil"}, {"/../", "evil.txt", "evil"},
        {"\\", "after.txt", "after"}},
       nothing, {}, status::entriesskipped},
      {"a link planted as a folder",
       {{"\\sub\\", "victim", "evil"}, {"\\sub\\", "new", "evil"}, {"\\", "after.txt", "after"}},
       [](const fs::path& root) { fs::create_directory_symlink(root / "outside", root / "target" / "sub"); },
       {},
       status::entriesskipped},
      {"a link planted as the target",
       {{"\\", "x.txt", "archived"}, {"\\", "y.txt", "archived too"}},
       [](const fs::path& root) {
         fs::create_symlink(root / "outside" / "victim", root / "target" / "x.txt");
         fs::create_symlink(root / "outside" / "victim", root / "target" / "y.txt");
       },
       {overwriteanswer::Yes, overwriteanswer::No},
       status::ok},
      {"a file named like a folder the run made",
       {{"\\sub\\", "a", "first"}, {"\\", "sub", "a file"}, {"\\sub\\", "b", "second"}, {"\\sub\\", "a", "third"}},
       nothing, {overwriteanswer::YestoAll}, status::entriesskipped},
      {"a folder named like a file the run wrote",
       {{"\\", "d", "a file d"}, {"\\d\\", "x.txt", "inside d"}, {"\\d\\e\\", "y.txt", "deeper"},
        {"\\", "after.txt", "after"}},
       nothing, {}, status::entriesskipped},
  };
  for (const hostilecase& c : cases) {
    for (road which : {road::binary, road::xml}) {
      SCOPED_TRACE(std::string(c.name) + " " + named(which));
      auto run = [&](unsigned workers) {
        const fs::path root = fresh();
        folder.write("outside/victim", "keep");
        fs::create_directories(root / "target");
        writearchives(root / "target", c.files);
        c.setup(root);
        changinghost host;
        host.overwriteanswers.assign(c.answers.begin(), c.answers.end());
        outcome made = extract(which, workers, host);
        EXPECT_EQ(made.result, c.result);
        // Outside the extraction folder everything is as it was.
        std::map<std::string, std::string> outside;
        for (const auto& [path, content] : made.tree)
          if (!path.starts_with("target")) outside[path] = content;
        EXPECT_EQ(outside, (std::map<std::string, std::string>{{"outside", "<folder>"}, {"outside/victim", "keep"}}));
        return made;
      };
      const outcome alone = run(1);
      expectsame(run(8), alone);
    }
  }
}

// For file d followed by d\x.txt: d is written, the folder d cannot be made,
// and every entry below it is refused, whatever the number of workers.
TEST_F(TreeChanges, FileFollowedByAnEntryInsideItKeepsTheFile) {
  const std::vector<storedfile> files{{"\\", "d", "a file d"}, {"\\d\\", "x.txt", "inside d"}};
  for (unsigned workers : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const fs::path root = fresh();
    fs::create_directories(root / "target");
    writearchives(root / "target", files);
    changinghost host;
    const outcome made = extract(road::binary, workers, host);
    EXPECT_EQ(made.result, status::entriesskipped);
    EXPECT_EQ(made.tree.at("target/d"), "a file d");
    EXPECT_EQ(host.messages(hostpoint::writeerror), 1);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back().texts, std::vector<std::string>{(root / "target" / "d").string()});
  }
}

// Truncated archives: the entries before the cut are restored and nothing
// else is left, the same for any number of workers.
TEST_F(TreeChanges, TruncatedArchivesHaveTheSameOutcomeForAnyNumberOfWorkers) {
  std::vector<storedfile> files;
  for (int k = 0; k < 12; ++k)
    files.push_back({"\\sub\\", std::string("f").append(std::to_string(k)), std::string(5000 + k, 'a' + k)});
  for (road which : {road::binary, road::xml}) {
    const std::string cutfile = which == road::binary ? "target/arc.kvz" : "target/arc.ba";
    for (double fraction : {0.0, 0.3, 0.6, 0.99}) {
      SCOPED_TRACE(std::string(named(which)) + " cut at " + std::to_string(fraction));
      auto run = [&](unsigned workers) {
        const fs::path root = fresh();
        fs::create_directories(root / "target");
        writearchives(root / "target", files);
        const std::string whole = folder.read(cutfile);
        folder.write(cutfile, whole.substr(0, static_cast<std::size_t>(whole.size() * fraction)));
        changinghost host;
        return extract(which, workers, host);
      };
      const outcome alone = run(1);
      EXPECT_NE(alone.result, status::ok);
      expectsame(run(8), alone);
    }
  }
}

// The road holds a descriptor per level of the entry at hand, not one per
// folder it made: an archive of thousands of folders extracts within a low
// limit of open files.
TEST_F(TreeChanges, ManyFoldersExtractWithFewDescriptors) {
  std::vector<storedfile> files;
  for (int k = 0; k < 3000; ++k) {
    const std::string name = std::to_string(k);
    files.push_back({std::string("\\top").append(std::to_string(k % 7)).append("\\").append(name).append("\\"), "f",
                     name});
  }
  fs::create_directories(folder.path() / "target");
  writearchives(folder.path() / "target", files);
  for (road which : {road::binary, road::xml}) {
    SCOPED_TRACE(named(which));
    fs::remove_all(folder.path() / "target" / "out");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(128, saved.rlim_cur);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    changinghost host;
    archivesettings options;
    status result = status::ok;
    {
      extractrun run(host, options);
      run.workers = 8;
      run.basefolder = (folder.path() / "target" / "out").string();
      result = which == road::binary ? run.extractarchive(folder / "target/arc.kvz")
                                     : run.extractxmlarchive(folder / "target/arc.ba.xml", folder / "target/arc.ba");
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result, status::ok);
    EXPECT_EQ(folder.read("target/out/top3/2999/f"), "2999");
    EXPECT_EQ(folder.read("target/out/top0/0/f"), "0");
  }
}

// Archives in/ (stored), where in/sub holds a file whose twin of the same
// name and size lies in private/; the host swaps in/sub for a link to
// private/ at the `at`-th call of `point`. An older in.kvz is there.
outcome TreeChanges::createwithswap(unsigned workers, hostpoint point, int at, changinghost& host) {
  const fs::path root = fresh();
  folder.write("in/a.txt", "a public file");
  folder.write("in/b.txt", "another public file");
  folder.write("in/sub/secret.txt", "public bytes");
  folder.write("private/secret.txt", "PRIVATE BYTE");
  folder.write("in.kvz", "an older archive");
  host.trigger = changinghost::when::point;
  host.point = point;
  host.at = at;
  host.act = [root] { swapforlink(root / "in" / "sub", root / "private"); };
  return create({"-nc"}, workers, host);
}

// Swapped once the inputs are indexed: the run ends at that file as one
// that changed, leaves no archive and keeps the older one, the same for
// any number of workers.
TEST_F(TreeChanges, CreateEndsAtAFolderSwappedForALink) {
  auto run = [&](unsigned workers) {
    changinghost host;
    outcome made = createwithswap(workers, hostpoint::totalsize, 0, host);
    EXPECT_EQ(made.result, status::inputchanged);
    EXPECT_EQ(host.failures(status::inputchanged), 1);
    EXPECT_EQ(made.tree["in.kvz"], "an older archive");
    return made;
  };
  const outcome alone = run(1);
  expectsame(run(8), alone);
}

// Swapped while the data is written: whether a file was read before the
// swap depends on the workers, but no archive ever holds the private
// file's bytes.
TEST_F(TreeChanges, CreateNeverArchivesAFileFromOutsideTheInputs) {
  for (unsigned workers : {1u, 8u}) {
    for (int at = 0; at < 3; ++at) {
      SCOPED_TRACE(std::to_string(workers) + " workers, swapped at entry " + std::to_string(at));
      changinghost host;
      outcome made = createwithswap(workers, hostpoint::entrystart, at, host);
      // A file read before the swap is archived; one met after it is missing
      // (between the two steps of the swap) or reached through the link.
      EXPECT_TRUE(made.result == status::ok || made.result == status::readfailed ||
                  made.result == status::inputchanged)
          << static_cast<int>(made.result);
      EXPECT_EQ(made.tree["in.kvz"].find("PRIVATE"), std::string::npos);
    }
  }
}

// Files changed between indexing and coding: each ends the run as a file
// that changed, with no archive left, for 1 and for 8 workers alike. A
// rewrite that keeps size and modification time is found by the hash the
// duplicate detection took of a file whose copies share its data (copies
// larger than a small file, whose data is read again when it is coded).
TEST_F(TreeChanges, FilesChangedAfterIndexingEndTheRun) {
  const std::string same(inputfiles::smallfile + 1000, 's');
  const std::string big(1100000, 'g');
  struct changecase {
    const char* name;
    std::vector<std::string> words;
    const char* changed;                         // below in/
    std::function<void(const fs::path&)> change;  // of that file
  };
  // Rewritten in place with other bytes of the same size, its times put back.
  const auto rewrite = [](const fs::path& file) {
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::string content = tempfolder::readfile(file);
    for (char& c : content) c = c == 's' ? 't' : 's';
    int descriptor = open(file.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(descriptor, times), 0);
    close(descriptor);
  };
  const auto grow = [](const fs::path& file) { std::ofstream(file, std::ios::app) << "grown"; };
  const auto shrink = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - 1); };
  const auto touch = [](const fs::path& file) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  const changecase cases[] = {
      {"first of two copies rewritten, stored", {"-nc"}, "a.txt", rewrite},
      {"first of two copies rewritten, compressed", {"-c1"}, "a.txt", rewrite},
      {"stored file grows (-SEL)", {"-SEL"}, "big.jpg", grow},
      {"compressed file grows", {}, "c.bin", grow},
      {"stored file shrinks", {"-nc"}, "c.bin", shrink},
      {"modification time changed", {"-nc"}, "c.bin", touch},
  };
  for (const changecase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](unsigned workers) -> outcome {
      const fs::path root = fresh();
      folder.write("in/a.txt", same);
      folder.write("in/b.txt", same);
      folder.write("in/big.jpg", big);
      folder.write("in/c.bin", "some bytes to be coded, some bytes to be coded");
      changinghost host;
      host.trigger = changinghost::when::point;
      host.point = hostpoint::totalsize;
      host.act = [&] { c.change(root / "in" / c.changed); };
      outcome made = create(c.words, workers, host);
      EXPECT_EQ(made.result, status::inputchanged);
      EXPECT_EQ(host.failures(status::inputchanged), 1);
      EXPECT_FALSE(host.calls.empty());
      if (!host.calls.empty()) {
        EXPECT_EQ(host.calls.back().texts, std::vector<std::string>{(root / "in" / c.changed).string()});
      }
      EXPECT_EQ(made.tree.count("in.kvz"), 0u);
      return made;
    };
    const outcome alone = run(1);
    expectsame(run(8), alone);
  }
}

// A small file is read once, as its copies are found, and coded from what
// was read: a rewrite after that is not archived, and the copies share the
// content both had when they were compared.
TEST_F(TreeChanges, SmallCopiesAreArchivedAsTheyWereRead) {
  auto run = [&](unsigned workers) -> outcome {
    const fs::path root = fresh();
    folder.write("in/a.txt", std::string(3000, 's'));
    folder.write("in/b.txt", std::string(3000, 's'));
    changinghost host;
    host.trigger = changinghost::when::point;
    host.point = hostpoint::totalsize;
    host.act = [&] { folder.write("in/a.txt", std::string(3000, 't')); };
    outcome made = create({}, workers, host);
    EXPECT_EQ(made.result, status::ok);
    changinghost quietly;
    archivesettings options;
    {
      extractrun extraction(quietly, options);
      extraction.basefolder = (root / "out").string();
      EXPECT_EQ(extraction.extractarchive(root / "in.kvz"), status::ok);
    }
    EXPECT_EQ(folder.read("out/in/a.txt"), std::string(3000, 's'));
    EXPECT_EQ(folder.read("out/in/b.txt"), std::string(3000, 's'));
    return made;
  };
  const outcome alone = run(1);
  expectsame(run(8), alone);
}
