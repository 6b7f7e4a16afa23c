// What a run leaves when it fails, is interrupted, or runs beside another in
// the same folder: an archive that was there before stays byte for byte as
// it was, no work or staging file is left, and two runs never share a file.
// A create run is held in the middle by giving it an output pipe of one page
// that the test does not read: it waits in its first write past the page,
// among the lines it writes for the files whose data it is storing. An
// extraction is held on a terminal whose output is stopped: it waits in its
// first progress line of the file it restores.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "console/kavrelcrun.h"
#include "console/terminalrun.h"
#include "console/treecompare.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// The longest line a held create run writes for a file (its folder and name).
constexpr int linelimit = 256;

class heldkavrelc {
 public:
  heldkavrelc(const fs::path& folder, const std::vector<std::string>& arguments) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    capacity_ = fcntl(ends[0], F_SETPIPE_SZ, 4096);
    std::vector<std::string> words{"kavrelc"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    child_ = fork();
    if (child_ == 0) {
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      int in = open("/dev/null", O_RDONLY);
      if (chdir(folder.c_str()) != 0 || in < 0) _exit(127);
      dup2(in, STDIN_FILENO);
      dup2(ends[1], STDOUT_FILENO);
      dup2(ends[1], STDERR_FILENO);
      execv(KAVREL_KAVRELC, argv.data());
      _exit(127);
    }
    close(ends[1]);
    output_ = ends[0];
  }
  ~heldkavrelc() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  heldkavrelc(const heldkavrelc&) = delete;
  heldkavrelc& operator=(const heldkavrelc&) = delete;

  // Waits until the run has filled its pipe (too little room is left for
  // another line, and nothing more comes), so it waits in a write.
  bool waitheld() {
    int last = -1;
    for (int tries = 0; tries < 20000 && child_ > 0; ++tries) {
      int pending = 0;
      if (ioctl(output_, FIONREAD, &pending) != 0 || capacity_ <= 0) return false;
      if (pending == last && pending > capacity_ - linelimit) return true;
      last = pending;
      if (waitpid(child_, nullptr, WNOHANG) == child_) {
        child_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Sends the signal and gives the exit status (-1 when it did not exit).
  int signalandwait(int signalnumber) {
    kill(child_, signalnumber);
    return waitforexit();
  }
  // Reads its output until it ends and gives the exit status.
  int release() {
    char buffer[4096];
    while (read(output_, buffer, sizeof buffer) > 0) {
    }
    return waitforexit();
  }

 private:
  int waitforexit() {
    int status = 0;
    pid_t waited = waitpid(child_, &status, 0);
    child_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t child_ = -1;
  int output_ = -1;
  int capacity_ = 0;
};

// Every file and folder below `root`, with the files' bytes.
std::map<std::string, std::string> everything(const fs::path& root) { return treeof(root); }

// Files enough that the lines a create run writes for them fill a page.
void writemany(const tempfolder& folder, const std::string& subfolder) {
  char name[16];
  for (int k = 0; k < 200; ++k) {
    std::snprintf(name, sizeof name, "f%03d.txt", k);
    folder.write(subfolder + "/" + name, std::string(name) + " of " + subfolder);
  }
}

// A big file that a stored copy takes many blocks for.
void writebig(const tempfolder& folder, const std::string& name) {
  std::string content(20 << 20, '\0');
  for (std::size_t k = 0; k < content.size(); k += 4096) content[k] = static_cast<char>(k >> 12);
  folder.write(name, content);
}

std::string randombytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace

TEST(Interruption, SignalMidCreateLeavesTheFolderAsItWas) {
  for (int signalnumber : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char* header : {"-h0", "-h1"}) {
      SCOPED_TRACE(std::string(strsignal(signalnumber)) + " " + header);
      tempfolder folder;
      writemany(folder, "data");
      // The archives of an earlier run of the same command.
      folder.write("data.kvz", "the archive of an earlier run");
      folder.write("data.ba", "the data file of an earlier run");
      folder.write("data.ba.xml", "the header of an earlier run");
      std::map<std::string, std::string> before = everything(folder.path());

      heldkavrelc run(folder.path(), {"-nc", header, "data"});
      ASSERT_TRUE(run.waitheld());
      std::size_t workfiles = 0;
      for (const auto& item : fs::directory_iterator(folder.path()))
        workfiles += item.path().filename().string().starts_with("$atom-");
      EXPECT_EQ(workfiles, 1u) << "held while the data is written";
      EXPECT_EQ(run.signalandwait(signalnumber), 1);
      EXPECT_EQ(everything(folder.path()), before);
    }
  }
}

TEST(Interruption, SignalMidExtractionKeepsWhatIsDoneAndLeavesNoStagingFile) {
  tempfolder folder;
  folder.write("data/a.txt", "extracted before the signal");
  writebig(folder, "data/z.bin");
  ASSERT_EQ(runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"}).status, 0);
  fs::create_directories(folder.path() / "out" / "data");
  fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  folder.write("out/data/z.bin", "a file the user had");

  // The question for z.bin is answered once the terminal's output is
  // stopped: the run stages z.bin and waits in its first progress line.
  terminalkavrelc run(folder.path(), {"-d", "out/arc.kvz"}, {.input = false, .output = false, .error = true});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitfor("Do you want to overwrite file ?")) << run.terminal;
  ASSERT_TRUE(run.stopterminal());
  run.type("1");
  auto staging = [&] {
    std::size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder.path() / "out" / "data"))
      count += item.path().filename().string().starts_with(".kavrel-");
    return count;
  };
  for (int tries = 0; tries < 60000 && staging() == 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(staging(), 1u) << "held while z.bin is restored";
  kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.finish(), 1);
  EXPECT_EQ(everything(folder.path() / "out"),
            (std::map<std::string, std::string>{{"arc.kvz", folder.read("out/arc.kvz")},
                                                {"data", "<folder>"},
                                                {"data/a.txt", "extracted before the signal"},
                                                {"data/z.bin", "a file the user had"}}));
}

TEST(Interruption, TwoRunsInOneFolderAtOnceBothMakeTheirArchives) {
  tempfolder folder;
  writemany(folder, "one");
  writebig(folder, "one/z.bin");
  folder.write("two/b.bin", randombytes(300000, 3));
  folder.write("two/c.txt", "the second run's text");
  for (const char* header : {"-h0", "-h1"}) {
    SCOPED_TRACE(header);
    heldkavrelc first(folder.path(), {"-nc", header, "one"});
    ASSERT_TRUE(first.waitheld());
    // The second runs whole while the first is in the middle of its data.
    kavrelcresult second = runkavrelc(folder.path(), {header, "two"});
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(first.release(), 0);
  }
  for (const std::string extract : {"-d one.kvz", "-d two.kvz", "-de one.ba.xml", "-de two.ba.xml"}) {
    SCOPED_TRACE(extract);
    fs::remove_all(folder.path() / "out");
    fs::create_directory(folder.path() / "out");
    std::string word = extract.substr(0, extract.find(' '));
    std::string name = extract.substr(extract.find(' ') + 1);
    fs::copy(folder.path() / name, folder.path() / "out" / name);
    if (word == "-de") {
      std::string data = name.substr(0, name.size() - 4);
      fs::copy(folder.path() / data, folder.path() / "out" / data);
    }
    kavrelcresult extracted = runkavrelc(folder.path() / "out", {word, name});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    std::string input = name.substr(0, 3);
    EXPECT_EQ(everything(folder.path() / "out" / input), everything(folder.path() / input));
  }
  for (const auto& item : fs::directory_iterator(folder.path()))
    EXPECT_FALSE(item.path().filename().string().starts_with("$atom")) << item.path();
}

// A write that fails (a full disk, here the file size limit) ends the run
// with its message and leaves the earlier archive as it was.
TEST(Interruption, FailedWriteLeavesTheEarlierArchiveAsItWas) {
  for (const char* header : {"-h0", "-h1"}) {
    SCOPED_TRACE(header);
    tempfolder folder;
    folder.write("data/big.bin", randombytes(1 << 20, 4));
    folder.write("data.kvz", "the archive of an earlier run");
    folder.write("data.ba", "the data file of an earlier run");
    folder.write("data.ba.xml", "the header of an earlier run");
    std::map<std::string, std::string> before = everything(folder.path());
    std::string command = "cd " + shellquoted(folder.path().string()) + " && trap '' XFSZ && ulimit -f 1024 && " +
                          shellquoted(KAVREL_KAVRELC) + " -nc " + header + " data </dev/null >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(everything(folder.path()), before);
  }
}
