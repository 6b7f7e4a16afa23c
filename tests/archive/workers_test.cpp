// Runs with workers against runs without: the same archive byte for byte,
// the same restored files, and the same host calls in the same order,
// progress and pause points included, whatever the number of workers. Then
// the crew itself: jobs passed on in the order they were added, memory held
// to its budget, and jobs stopped when the road no longer wants them.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "archive/archiveformat.h"
#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/runfiles.h"
#include "archive/workcrew.h"
#include "console/treecompare.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "support/fullrecorder.h"
#include "support/generateddata.h"
#include "support/silenthost.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::string text(const generated::bytes& content) { return std::string(content.begin(), content.end()); }

// A tree of every kind of data the coders meet, with file types the "-SEL"
// policy sorts three ways, copies of one file, two files of one name in
// different folders (which "-es" puts in one place), and a file larger than
// one 64 KiB block of storing.
void maketree(const tempfolder& folder) {
  constexpr std::size_t size = 9 * 1024 + 21;
  folder.write("in/prose.txt", text(generated::prose(size, 1)));
  folder.write("in/markup.html", text(generated::markup(size, 2)));
  folder.write("in/table.xls", text(generated::spreadsheet(size, 3)));
  folder.write("in/code/program.exe", text(generated::executable(size, 4)));
  folder.write("in/code/runs.dat", text(generated::runs(size, 5)));
  folder.write("in/code/random.jpg", text(generated::random(140000, 6)));
  folder.write("in/periodic.bin", text(generated::periodic(size, 7)));
  folder.write("in/mix.bin", text(generated::binarymix(size, 8)));
  folder.write("in/empty", "");
  folder.write("in/one", "A");
  folder.write("in/copies/prose.txt", text(generated::prose(size, 1)));
  folder.write("in/copies/empty", "");
  folder.write("in/zeros", std::string(5000, '\0'));
}

struct createdarchive {
  status result;
  std::map<std::string, std::string> files;  // what the run left in the folder, inputs aside
  std::vector<std::string> calls;
};

struct extracted {
  status result;
  std::map<std::string, std::string> files;  // below the folder extracted into
  std::vector<std::string> calls;
};

void expectsame(const extracted& crew, const extracted& alone) {
  EXPECT_EQ(crew.result, alone.result);
  EXPECT_TRUE(crew.files == alone.files);
  EXPECT_EQ(firstdifference(crew.calls, alone.calls), "none");
}

}  // namespace

class Workers : public ::testing::Test {
 protected:
  void SetUp() override { maketree(folder); }

  createdarchive create(const std::vector<std::string>& words, unsigned workers) {
    // Reading a file may change its access time, which the archive keeps:
    // every run starts from the same times.
    for (const auto& item : fs::recursive_directory_iterator(folder.path() / "in")) {
      const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, item.path().c_str(), times, 0), 0);
    }
    archivesettings options;
    for (const std::string& word : words) EXPECT_TRUE(applyoptionword(*matchoptionword(word), options)) << word;
    const std::string arguments[] = {folder / "arc", folder / "in"};
    createdarchive made;
    fullrecorder recorder;
    {
      createrun run(recorder, options);
      run.workers = workers;
      made.result = run.run(arguments);
    }
    made.calls = recorder.lines();
    made.files = treeof(folder.path());
    for (auto it = made.files.begin(); it != made.files.end();)
      it = it->first.starts_with("in") ? made.files.erase(it) : std::next(it);
    return made;
  }

  // Extracts folder/arc (or its XML header) into folder/out, a new folder
  // unless `keep`, with questions answered by `recorder`.
  extracted extract(const archivesettings& options, unsigned workers, fullrecorder& recorder, bool xml = false,
                    bool keep = false) {
    const fs::path out = folder.path() / "out";
    if (!keep) fs::remove_all(out);
    archivesettings settings = options;
    extracted made;
    {
      extractrun run(recorder, settings);
      run.workers = workers;
      run.basefolder = out.string();
      made.result = xml ? run.extractxmlarchive(folder / "arc.xml", folder / "arc") : run.extractarchive(folder / "arc");
    }
    made.calls = recorder.lines();
    made.files = treeof(out);
    return made;
  }

  tempfolder folder;
};



namespace {

const std::vector<std::vector<std::string>> optionsets = {
    {},      {"-c1"}, {"-m1"},         {"-d1"},           {"-SEL"}, {"-nc"},
    {"-h1"}, {"-es"}, {"-p:opensesame"}, {"-w:65536", "-c0"}, {"-w:1000"},
};

std::string named(const std::vector<std::string>& words) {
  std::string name;
  for (const std::string& word : words) name += word + " ";
  return name;
}

}  // namespace

TEST_F(Workers, CreateWritesTheSameArchiveAndCallsForAnyNumberOfWorkers) {
  for (const std::vector<std::string>& words : optionsets) {
    SCOPED_TRACE(named(words));
    const createdarchive alone = create(words, 1);
    ASSERT_EQ(alone.result, status::ok);
    ASSERT_FALSE(alone.files.empty());
    for (unsigned workers : {2u, 7u}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      fs::remove(folder.path() / "arc");
      fs::remove(folder.path() / "arc.xml");
      const createdarchive crew = create(words, workers);
      EXPECT_EQ(crew.result, status::ok);
      EXPECT_TRUE(crew.files == alone.files);
      EXPECT_EQ(firstdifference(crew.calls, alone.calls), "none");
    }
    fs::remove(folder.path() / "arc");
    fs::remove(folder.path() / "arc.xml");
  }
}

TEST_F(Workers, ExtractionRestoresTheSameFilesWithTheSameCalls) {
  for (const std::vector<std::string>& words : optionsets) {
    SCOPED_TRACE(named(words));
    ASSERT_EQ(create(words, 1).result, status::ok);
    archivesettings options;
    options.sequential = words == std::vector<std::string>{"-es"};
    const bool xml = words == std::vector<std::string>{"-h1"};
    auto run = [&](unsigned workers) {
      fullrecorder recorder;
      // "-es" puts both prose.txt and both empty in one folder: the second of each asks.
      recorder.overwriteanswers = {overwriteanswer::Yes};
      if (words == std::vector<std::string>{"-p:opensesame"}) recorder.passphrases = {"opensesame"};
      return extract(options, workers, recorder, xml);
    };
    const extracted alone = run(1);
    EXPECT_EQ(alone.result, status::ok);
    EXPECT_EQ(alone.files.size(), options.sequential ? 12u : 16u);
    for (unsigned workers : {2u, 7u}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      expectsame(run(workers), alone);
    }
    for (const char* name : {"arc", "arc.xml"}) fs::remove(folder.path() / name);
  }
}

// Targets that are there before the run, or that an earlier entry makes
// after a later one was restored ahead (under "-es" the copies meet their
// originals, and one of them holds other bytes); the passphrase asked at
// the first protected entry; a wrong one refusing every protected entry.
TEST_F(Workers, QuestionsComeInEntryOrderBeforeAnyFileIsReplaced) {
  folder.write("in/copies/one", "B");
  struct questioncase {
    std::vector<overwriteanswer> answers;
    std::string passphrase;  // the archive's and the one given: none, or a right or a wrong one
    bool sequential;
  };
  using enum overwriteanswer;
  const questioncase cases[] = {
      {{No, Yes, NotoAll}, "", true},
      {{Yes, No, No, YestoAll}, "", true},
      {{No, Yes, NotoAll}, "opensesame", false},
      {{Yes, No, YestoAll}, "opensesame", true},
      {{YestoAll}, "wrong", false},
      {{No, No, No, No, No, No}, "-", true},
  };
  for (const questioncase& c : cases) {
    SCOPED_TRACE("passphrase " + c.passphrase + (c.sequential ? ", -es" : ""));
    const bool protect = !c.passphrase.empty();
    fs::remove(folder.path() / "arc");
    ASSERT_EQ(create(protect ? std::vector<std::string>{"-p:opensesame"} : std::vector<std::string>{}, 1).result,
              status::ok);
    archivesettings options;
    options.sequential = c.sequential;
    auto run = [&](unsigned workers) {
      fs::remove_all(folder.path() / "out");
      for (const char* there : {"out/in/prose.txt", "out/in/code/runs.dat", "out/in/one", "out/kavrel/table.xls"})
        folder.write(there, "there before");
      fullrecorder recorder;
      recorder.overwriteanswers.assign(c.answers.begin(), c.answers.end());
      if (protect) recorder.passphrases = {c.passphrase == "-" ? "" : c.passphrase};
      extracted made = extract(options, workers, recorder, false, true);
      EXPECT_EQ(recorder.failures(status::wrongpassphrase) > 0, protect && c.passphrase != "opensesame");
      if (c.sequential && c.passphrase != "-") {
        const auto asked = std::find(made.calls.begin(), made.calls.end(),
                                     "overwrite r-1 0/0/0 0 [" + (folder.path() / "out/kavrel/one").string() + "]");
        EXPECT_NE(asked, made.calls.end());
      }
      return made;
    };
    expectsame(run(3), run(1));
  }
}

// Entries may name their data anywhere in the data section, in any order,
// overlapping or shared: each stream of the archive that a thread keeps
// from entry to entry reads every entry's own bytes, whatever it read
// before, across the edges of its buffer.
TEST_F(Workers, EntriesReadTheirDataWhereverItLies) {
  const generated::bytes data = generated::random(300000, 9);
  struct stretch {
    std::uint32_t offset, size;
  };
  std::vector<stretch> stretches = {
      {299999, 1},  {0, 65536},   {65536, 65537}, {1, 0},        {131072, 2},    {131000, 100}, {0, 300000},
      {150000, 1},  {149999, 3},  {65535, 2},     {65535, 1},    {131073, 5000}, {0, 1},        {299990, 10},
      {200000, 99999}, {200000, 99999}, {100, 65536},
  };
  for (std::uint32_t k = 0; k < 40; ++k) stretches.push_back({(k * 104729u) % 290000u, (k * k * 37u) % 9000u});
  std::vector<fileentry> entries;
  std::map<std::string, std::string> expected;
  for (const stretch& s : stretches) {
    fileentry entry;
    entry.filename = "f" + std::to_string(entries.size());
    entry.path = "\\";
    entry.filetype = " ";
    entry.filesize = s.size;
    entry.identity = static_cast<std::uint32_t>(stretches.size() + 2);
    entry.filepointer = s.offset;
    entry.attributes = {'-', '-', '-', 'A'};
    entries.push_back(entry);
    expected[entry.filename] = std::string(data.begin() + s.offset, data.begin() + s.offset + s.size);
  }
  folder.write("data", text(data));
  archiveheader header;
  header.files = static_cast<std::uint32_t>(entries.size());
  header.compressedsize = header.eoapointer = data.size();
  {
    filehandle archive(std::fopen((folder / "arc").c_str(), "wb"));
    filesink sink(archive.get());
    fullrecorder recorder;
    ASSERT_EQ(writearchiveheader(header, entries, folder / "data", sink, "arc", 0, recorder), status::ok);
  }
  for (unsigned workers : {1u, 2u, 7u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    fullrecorder recorder;
    const extracted made = extract({}, workers, recorder);
    EXPECT_EQ(made.result, status::ok);
    EXPECT_TRUE(made.files == expected);
  }
}

// A record damaged in the middle of the header: the entries before it are
// restored, the road ends at it, and what was prepared after it is not.
TEST_F(Workers, DamagedRecordEndsTheRoadAtItsTurn) {
  ASSERT_EQ(create({}, 1).result, status::ok);
  // The name length of the eighth record: longer than any name.
  std::size_t offset = archiveheadersize;
  {
    filehandle file(std::fopen((folder / "arc").c_str(), "rb"));
    filesource source(file.get());
    readfromfile reader(source, fs::file_size(folder / "arc"));
    archiveheader header;
    fullrecorder recorder;
    ASSERT_EQ(reader.readheader(header, recorder), status::ok);
    for (int k = 0; k < 7; ++k) {
      fileentry entry;
      ASSERT_EQ(reader.readentry(entry, recorder), status::ok);
      offset += entryrecordlength(entry);
    }
  }
  std::string archive = folder.read("arc");
  archive[offset + 1] = archive[offset + 2] = '\x01';
  folder.write("arc", archive);
  fullrecorder recorder;
  const extracted alone = extract({}, 1, recorder);
  EXPECT_EQ(alone.result, status::badarchive);
  EXPECT_EQ(recorder.messages(hostpoint::badarchive), 1);
  EXPECT_EQ(std::count_if(alone.files.begin(), alone.files.end(), [](const auto& file) { return file.second != "<folder>"; }), 7);
  fullrecorder crewrecorder;
  expectsame(extract({}, 4, crewrecorder), alone);
}

namespace {

// Removes a file once the inputs are indexed, so the run fails at it.
class removingrecorder : public fullrecorder {
 public:
  explicit removingrecorder(fs::path victim) : victim_(std::move(victim)) {}
  void showstatus(hostpoint point, hostvalues values) override {
    if (point == hostpoint::totalsize) fs::remove(victim_);
    fullrecorder::showstatus(point, values);
  }

 private:
  fs::path victim_;
};

}  // namespace

// The file removed is read only when it is coded: its size is met once, so
// duplicate detection does not read it.
TEST_F(Workers, CreateEndsAtAFileThatCannotBeReadAndLeavesNothing) {
  std::vector<std::string> calls;
  for (unsigned workers : {1u, 5u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    removingrecorder recorder(folder.path() / "in/zeros");
    archivesettings options;
    status result = status::ok;
    {
      createrun run(recorder, options);
      run.workers = workers;
      result = run.run(std::vector<std::string>{folder / "arc", folder / "in"});
    }
    std::vector<std::string> seen = recorder.lines();
    EXPECT_EQ(result, status::readfailed);
    EXPECT_EQ(recorder.messages(hostpoint::inputopenerror), 1);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(folder.path())) left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"in"});
    if (workers == 1)
      calls = seen;
    else
      EXPECT_EQ(firstdifference(seen, calls), "none");
    folder.write("in/zeros", std::string(5000, '\0'));
  }
}

// ---- The crew on its own ----

namespace {

// Zeros without end, 64 KiB at a time.
class endlesssource final : public bytesource {
 public:
  std::span<const std::uint8_t> peek() override { return zeros_; }
  void skip(std::size_t count) override { position_ += count; }
  std::uint64_t position() const override { return position_; }
  bool seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  bool failed() const override { return false; }

 private:
  std::vector<std::uint8_t> zeros_ = std::vector<std::uint8_t>(65536, 0);
  std::uint64_t position_ = 0;
};

// Reads a source guarded by the job's stop until it ends.
status readuntilstopped(handoff& back) {
  endlesssource endless;
  guardedsource source(endless, back.stopped());
  while (!source.peek().empty()) source.skip(source.peek().size());
  return source.failed() ? status::readfailed : status::ok;
}

class collectingsink final : public bytesink {
 public:
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    if (refuse) return false;
    received.insert(received.end(), bytes, bytes + count);
    return true;
  }
  std::vector<std::uint8_t> received;
  bool refuse = false;
};

void waituntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(WorkCrew, JobsArePassedOnInTheOrderTheyWereAdded) {
  workcrew crew(3, 8);
  std::promise<void> lastended;
  std::shared_future<void> waitforlast = lastended.get_future().share();
  for (int k = 0; k < 3; ++k) {
    crew.add([k, waitforlast, &lastended](handoff& back, unsigned) {
      if (k == 0) waitforlast.wait();  // the first job ends last
      for (int step = 0; step < 3; ++step) back.showstatus(hostpoint::entryread, {"job " + std::to_string(k)});
      const std::uint8_t byte = static_cast<std::uint8_t>('a' + k);
      back.write(&byte, 1);
      if (k == 2) lastended.set_value();
      return k == 1 ? status::corruptdata : status::ok;
    });
  }
  fullrecorder recorder;
  collectingsink sink;
  EXPECT_EQ(crew.passon(recorder, &sink), status::ok);
  EXPECT_EQ(crew.passon(recorder, &sink), status::corruptdata);
  EXPECT_EQ(crew.passon(recorder, &sink), status::ok);
  std::vector<std::string> expected;
  for (int k = 0; k < 3; ++k)
    for (int step = 0; step < 3; ++step) expected.push_back("status r" + std::to_string(static_cast<int>(hostpoint::entryread)) + " 0/0/0 0 [job " + std::to_string(k) + "]");
  EXPECT_EQ(recorder.lines(), expected);
  EXPECT_EQ(std::string(sink.received.begin(), sink.received.end()), "abc");
}

// A job far ahead of the road waits once it has kept its budget, however
// much it has to write; the oldest job keeps its own allowance meanwhile.
TEST(WorkCrew, JobsAheadWaitOnceTheBudgetIsKept) {
  workcrew crew(2, 4);
  constexpr std::size_t total = 3 * workcrew::keptbudget;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> wroteall{0};  // jobs that got everything kept: none should
  crew.add([released, &wroteall](handoff& back, unsigned) {
    std::vector<std::uint8_t> chunk(65536, 1);
    for (std::size_t sent = 0; sent < 2 * workcrew::oldestallowance; sent += chunk.size()) back.write(chunk.data(), chunk.size());
    ++wroteall;
    released.wait();
    return status::ok;
  });
  crew.add([&wroteall](handoff& back, unsigned) {
    std::vector<std::uint8_t> chunk(65536, 2);
    for (std::size_t sent = 0; sent < total; sent += chunk.size()) back.write(chunk.data(), chunk.size());
    ++wroteall;
    return status::ok;
  });
  waituntil([&] { return crew.waitingforroom() == 2 || wroteall > 0; });
  EXPECT_EQ(wroteall, 0);
  const std::size_t slack = 4 * 65536;  // a chunk each, and what a kept call costs beside its bytes
  EXPECT_LE(crew.keptbytes(), workcrew::keptbudget + workcrew::oldestallowance + slack);
  EXPECT_GE(crew.keptbytes(), workcrew::keptbudget);

  silenthost quiet;
  collectingsink sink;
  std::thread road([&] {
    EXPECT_EQ(crew.passon(quiet, &sink), status::ok);
    EXPECT_EQ(crew.passon(quiet, &sink), status::ok);
  });
  release.set_value();
  road.join();
  ASSERT_EQ(sink.received.size(), 2 * workcrew::oldestallowance + total);
  EXPECT_EQ(sink.received[2 * workcrew::oldestallowance - 1], 1);
  EXPECT_EQ(sink.received[2 * workcrew::oldestallowance], 2);
  EXPECT_EQ(sink.received.back(), 2);
}

namespace {

// Checks that what it is given is, piece after piece, `count` bytes of
// each value in turn.
class patternsink final : public bytesink {
 public:
  explicit patternsink(std::vector<std::size_t> counts) : counts_(std::move(counts)) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    for (std::size_t k = 0; k < count; ++k) {
      while (job_ < counts_.size() && got_ == counts_[job_]) ++job_, got_ = 0;
      if (job_ == counts_.size() || bytes[k] != static_cast<std::uint8_t>(job_)) return wrong = true, false;
      ++got_;
    }
    return true;
  }
  bool whole() const {
    std::size_t job = job_, got = got_;
    while (job < counts_.size() && got == counts_[job]) ++job, got = 0;
    return !wrong && job == counts_.size();
  }
  bool wrong = false;

 private:
  std::vector<std::size_t> counts_;
  std::size_t job_ = 0, got_ = 0;
};

}  // namespace

// Jobs of mixed sizes, together well over the budget, all run to their
// end before the road passes on anything: a job past its share writes on
// into a spill file of its own instead of waiting for the jobs before it,
// the memory kept stays within the budget, and the road copies every
// stream out in the order the jobs were added. No spill file is left.
TEST(WorkCrew, JobsPastTheirShareSpillInsteadOfWaiting) {
  tempfolder folder;
  const folderhandle spillfolder = folderhandle::open(folder.path().string());
  constexpr std::size_t budget = workcrew::keptbudget;
  const std::vector<std::size_t> sizes = {10, budget, 1, budget / 2 + 3, 200000, 0, 3 * 65536 + 17, budget / 3};
  const unsigned jobs = static_cast<unsigned>(sizes.size());
  workcrew crew(jobs, jobs);
  crew.spillinto(spillfolder);
  ASSERT_LT(crew.share(), sizes[1]);
  std::atomic<unsigned> ended{0};
  std::promise<void> allended;
  for (unsigned k = 0; k < jobs; ++k) {
    crew.add([&, k](handoff& back, unsigned) {
      const std::vector<std::uint8_t> chunk(65536, static_cast<std::uint8_t>(k));
      for (std::size_t sent = 0; sent < sizes[k]; sent += chunk.size())
        if (!back.write(chunk.data(), std::min(chunk.size(), sizes[k] - sent))) return status::writefailed;
      if (++ended == jobs) allended.set_value();
      return status::ok;
    });
  }
  // A guard against a job that waits for another: the jobs end at once.
  ASSERT_EQ(allended.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready)
      << ended << " of " << jobs << " jobs ended before anything was passed on";
  EXPECT_EQ(crew.waitingforroom(), 0u);
  EXPECT_LE(crew.keptbytes(), budget + workcrew::oldestallowance);
  std::set<std::string> spilled;
  for (const auto& item : fs::directory_iterator(folder.path())) spilled.insert(item.path().filename().string());
  EXPECT_GE(spilled.size(), 2u) << "the two largest jobs spill";
  for (const std::string& name : spilled) EXPECT_TRUE(isrunfilename(name)) << name;

  silenthost quiet;
  patternsink sink(sizes);
  for (unsigned k = 0; k < jobs; ++k) EXPECT_EQ(crew.passon(quiet, &sink), status::ok) << k;
  EXPECT_TRUE(sink.whole());
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(WorkCrew, JobsTheRoadNoLongerWantsStop) {
  silenthost quiet;
  {
    // Dropped while it runs.
    workcrew crew(1, 2);
    std::atomic<bool> started{false};
    crew.add([&](handoff& back, unsigned) {
      started = true;
      return readuntilstopped(back);
    });
    waituntil([&] { return started.load(); });
    crew.drop();
  }
  {
    // Its bytes refused: the job stops and the road hears of the write.
    workcrew crew(1, 2);
    crew.add([](handoff& back, unsigned) {
      const std::uint8_t byte = 0;
      back.write(&byte, 1);
      return readuntilstopped(back);
    });
    collectingsink refusing;
    refusing.refuse = true;
    EXPECT_EQ(crew.passon(quiet, &refusing), status::writefailed);
  }
  {
    // Halted for a host that ends the process: running jobs stop and
    // waiting ones never start.
    workcrew crew(1, 3);
    std::atomic<bool> started{false}, secondran{false};
    crew.add([&](handoff& back, unsigned) {
      started = true;
      return readuntilstopped(back);
    });
    crew.add([&](handoff&, unsigned) {
      secondran = true;
      return status::ok;
    });
    waituntil([&] { return started.load(); });
    crew.halt();
    EXPECT_EQ(crew.passon(quiet), status::readfailed);
    EXPECT_EQ(crew.passon(quiet), status::readfailed);
    EXPECT_FALSE(secondran);
  }
}

namespace {

// Starts threads until `threadsleft` are started, then fails as the system
// does when it has no more.
std::atomic<int> threadsleft{0};
std::thread startwhileleft(std::function<void()> body) {
  if (threadsleft-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(body));
}

}  // namespace

// A crew that cannot start all its threads ends the ones it started and
// says it has none, so the road works alone.
TEST(WorkCrew, ThreadsThatCannotAllStartLeaveNoCrew) {
  for (int available : {0, 1, 3}) {
    threadsleft = available;
    workcrew crew(4, 8, nullptr, startwhileleft);
    EXPECT_FALSE(crew.started()) << available;
    EXPECT_EQ(crew.workers(), 0u) << available;
  }
  threadsleft = 4;
  workcrew whole(4, 8, nullptr, startwhileleft);
  EXPECT_TRUE(whole.started());
  EXPECT_EQ(whole.workers(), 4u);
}

// An exception in a job never leaves it: under guardedjob it is the job's
// failure, said about its subject; beyond it, the job still ends failed.
TEST(WorkCrew, AnExceptionInAJobIsItsFailure) {
  workcrew crew(2, 4);
  crew.add([](handoff& back, unsigned) {
    return guardedjob(back, "a.txt", []() -> status { throw std::runtime_error("not expected"); });
  });
  crew.add([](handoff& back, unsigned) {
    return guardedjob(back, "b.txt", []() -> status { throw std::bad_alloc(); });
  });
  crew.add([](handoff&, unsigned) -> status { throw std::logic_error("outside guardedjob"); });
  crew.add([](handoff& back, unsigned) { return guardedjob(back, "c.txt", [] { return status::corruptdata; }); });
  fullrecorder recorder;
  EXPECT_EQ(crew.passon(recorder), status::jobfailed);
  EXPECT_EQ(crew.passon(recorder), status::jobfailed);
  EXPECT_EQ(crew.passon(recorder), status::jobfailed);
  EXPECT_EQ(crew.passon(recorder), status::corruptdata);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].result, status::jobfailed);
  EXPECT_EQ(recorder.calls[0].texts, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(recorder.calls[1].result, status::nomemory);
  EXPECT_EQ(recorder.calls[1].texts, std::vector<std::string>{"b.txt"});
}
