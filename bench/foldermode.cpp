// Folder mode: each create and extract run is a process of its own (the
// roads in this program started as a probe, or tar), timed from its start
// to its end, its peak memory the kernel's count of its largest resident
// set (for tar, the largest of tar and its compressor). A new process's
// count starts from its parent's, so the parent here holds little: it
// compares trees and archives from the disk, a block at a time.
#include "bench/foldermode.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "archive/createroad.h"
#include "archive/enginehost.h"
#include "archive/extraction.h"
#include "platform/cores.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The roads' host in a probe: it shows nothing, and the folders it
// extracts into are new, so it is never asked anything.
class quietroadhost final : public enginehost {
 public:
  void showprogress(codingpoint, std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void showprogress(hostpoint, std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void showstatus(hostpoint, hostvalues) override {}
  void pausepoint() override {}
  void showmessage(codingpoint, hostvalues) override {}
  void showmessage(hostpoint, hostvalues) override {}
  overwriteanswer askoverwrite(std::string_view, extractroad) override { return overwriteanswer::No; }
  std::string askpassphrase(passphrasekind, std::string_view) override { return {}; }
  void waitkey(codingpoint) override {}
  void waitkey(hostpoint) override {}
  void showarchiveinfo(const archiveheader&) override {}
  void showentry(const fileentry&) override {}
  void showfailure(status result, std::string_view subject) override {
    std::fprintf(stderr, "%s\n", statustext(result, subject).c_str());
  }
};

struct runfigures {
  double seconds = 0;
  std::size_t peakkib = 0;
};

// Runs `words` (the first a program, looked up on the search path) with
// nothing to read and standard output discarded; fails unless it ends with status 0.
runfigures runprocess(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot start " + words[0]);
  int exitstatus = 0;
  struct rusage usage {};
  if (wait4(child, &exitstatus, 0, &usage) != child) fail("cannot wait for " + words[0]);
  runfigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakkib = static_cast<std::size_t>(usage.ru_maxrss);
  if (!WIFEXITED(exitstatus) || WEXITSTATUS(exitstatus) != 0) {
    std::string command;
    for (const std::string& word : words) command += word + " ";
    fail("failed: " + command);
  }
  return figures;
}

// Whether two files hold the same bytes, read a block at a time: the parent
// keeps its memory small, since a child's peak count starts from it.
bool samecontent(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> one(65536), two(65536);
  for (;;) {
    first.read(one.data(), static_cast<std::streamsize>(one.size()));
    second.read(two.data(), static_cast<std::streamsize>(two.size()));
    if (first.gcount() != second.gcount() || !std::equal(one.begin(), one.begin() + first.gcount(), two.begin()))
      return false;
    if (first.gcount() == 0) return true;
  }
}

// Every file and folder below `root` by relative path: its size, or -1 for a folder.
std::map<std::string, std::intmax_t> treeof(const fs::path& root) {
  std::map<std::string, std::intmax_t> tree;
  for (const auto& item : fs::recursive_directory_iterator(root))
    tree[fs::relative(item.path(), root).string()] =
        item.is_directory() ? -1 : static_cast<std::intmax_t>(item.file_size());
  return tree;
}

bool sametree(const fs::path& restored, const fs::path& original,
              const std::map<std::string, std::intmax_t>& originaltree) {
  if (treeof(restored) != originaltree) return false;
  for (const auto& [name, size] : originaltree)
    if (size >= 0 && !samecontent(restored / name, original / name)) return false;
  return true;
}

void settimes(const fs::path& folder) {
  const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};  // accessed, modified
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (utimensat(AT_FDCWD, item.path().c_str(), times, 0) != 0) fail("cannot set the times of " + item.path().string());
}

// The Canterbury corpus `copies` times over below `folder`, each copy's
// files ending in a line of their own.
void makecopies(const fs::path& folder, int copies) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(KAVREL_CORPUS_DIR))
    if (item.is_regular_file()) files.push_back(item.path());
  if (files.empty()) fail("no corpus at " KAVREL_CORPUS_DIR);
  std::sort(files.begin(), files.end());
  for (int copy = 0; copy < copies; ++copy) {
    fs::path into = folder / ("copy" + std::to_string(copy));
    fs::create_directories(into);
    for (const fs::path& file : files) {
      fs::copy_file(file, into / file.filename());
      fs::permissions(into / file.filename(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
      std::ofstream(into / file.filename(), std::ios::binary | std::ios::app) << "copy " << copy << "\n";
    }
  }
}

struct contender {
  std::string name;
  std::string archivename;
  std::function<std::vector<std::string>(const fs::path& archive, const fs::path& folder)> create;
  std::function<std::vector<std::string>(const fs::path& archive, const fs::path& into)> extract;
  unsigned workers = 0;  // kavrel's; 0 for tar
  bool besidearchive = false;  // extracts into the archive's folder
  std::vector<double> createseconds, extractseconds;
  std::size_t createkib = 0, extractkib = 0;
  std::uintmax_t packed = 0;
};

contender kavrelwith(unsigned workers) {
  contender kavrel;
  kavrel.name = "kavrel, " + std::to_string(workers) + (workers == 1 ? " worker" : " workers");
  kavrel.archivename = "kavrel-" + std::to_string(workers) + ".kvz";
  kavrel.workers = workers;
  const std::string count = std::to_string(workers);
  kavrel.create = [count](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{"/proc/self/exe", std::string(folderprobeargument), "create", count, archive,
                                    folder};
  };
  kavrel.extract = [count](const fs::path& archive, const fs::path& into) {
    return std::vector<std::string>{"/proc/self/exe", std::string(folderprobeargument), "extract", count, archive,
                                    into};
  };
  return kavrel;
}

// The console program as a user runs it, with every core; it extracts
// into the folder of its archive.
contender kavrelc(const fs::path& program, unsigned cores) {
  contender kavrel;
  kavrel.name = "kavrelc";
  kavrel.archivename = "kavrelc.kvz";
  kavrel.workers = cores;
  kavrel.besidearchive = true;
  kavrel.create = [program](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{program, archive, folder};
  };
  kavrel.extract = [program](const fs::path& archive, const fs::path&) {
    return std::vector<std::string>{program, "-d", archive};
  };
  return kavrel;
}

contender tarwith(const std::string& name, const std::string& suffix, const std::string& compress,
                  const std::string& decompress) {
  contender tar;
  tar.name = "tar, " + name;
  tar.archivename = "tar" + suffix;
  tar.create = [compress](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{"tar", "-I", compress, "-cf", archive, "-C", folder.parent_path(),
                                    folder.filename()};
  };
  tar.extract = [decompress](const fs::path& archive, const fs::path& into) {
    return std::vector<std::string>{"tar", "-I", decompress, "-xf", archive, "-C", into};
  };
  return tar;
}

double best(const std::vector<double>& seconds) { return *std::min_element(seconds.begin(), seconds.end()); }

// How far the slowest round lies above the best, in percent.
double spread(const std::vector<double>& seconds) {
  return 100.0 * (*std::max_element(seconds.begin(), seconds.end()) / best(seconds) - 1.0);
}

void printtable(const std::vector<contender>& contenders, std::uintmax_t original) {
  std::printf("| program | packed bytes | ratio | create s | spread | extract s | spread | create peak MiB | "
              "extract peak MiB |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const contender& c : contenders)
    std::printf("| %s | %ju | %.3f | %.2f | %.0f%% | %.2f | %.0f%% | %.1f | %.1f |\n", c.name.c_str(), c.packed,
                static_cast<double>(c.packed) / static_cast<double>(original), best(c.createseconds),
                spread(c.createseconds), best(c.extractseconds), spread(c.extractseconds), c.createkib / 1024.0,
                c.extractkib / 1024.0);
}

}  // namespace

int runfolderprobe(const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 4) fail("the folder probe takes create or extract, the workers, an archive and a folder");
  static quietroadhost quiet;
  installhost(quiet);
  archivesettings options;
  const unsigned workers = static_cast<unsigned>(std::stoul(std::string(arguments[1])));
  const std::string archive(arguments[2]), folder(arguments[3]);
  status result;
  if (arguments[0] == "create") {
    createrun run(options);
    run.workers = workers;
    result = run.run(std::vector<std::string>{archive, folder});
  } else {
    extractrun run(options);
    run.workers = workers;
    run.basefolder = folder;
    result = run.extractarchive(archive);
  }
  return result == status::ok ? 0 : 1;
}

int runfoldermode(const std::vector<std::string_view>& arguments) {
  int rounds = 3, copies = 10;
  fs::path given;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (arguments[k] == "--rounds" && k + 1 < arguments.size())
      rounds = std::max(1, std::atoi(std::string(arguments[++k]).c_str()));
    else if (arguments[k] == "--copies" && k + 1 < arguments.size())
      copies = std::max(1, std::atoi(std::string(arguments[++k]).c_str()));
    else if (arguments[k].starts_with("--"))
      fail("usage: kavrel_bench --folder [--rounds R] [--copies N] [FOLDER]");
    else
      given = std::string(arguments[k]);
  }

  std::string pattern = (fs::temp_directory_path() / "kavrel-folderbench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a work folder");
  const fs::path work = pattern;
  struct cleanup {
    fs::path folder;
    ~cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } removework{work};

  // The folder is archived from inside the work folder, where every
  // program finds it by the same name.
  const fs::path folder = work / (given.empty() ? "canterbury-x" + std::to_string(copies) : given.filename().string());
  if (given.empty())
    makecopies(folder, copies);
  else
    fs::copy(given, folder, fs::copy_options::recursive);
  const std::map<std::string, std::intmax_t> original = treeof(folder);
  std::uintmax_t files = 0, bytes = 0;
  for (const auto& [name, size] : original) {
    if (size < 0) continue;
    ++files;
    bytes += static_cast<std::uintmax_t>(size);
  }

  const unsigned cores = corecount();
  std::vector<contender> contenders;
  for (unsigned workers : {1u, 2u, 4u})
    if (workers < cores) contenders.push_back(kavrelwith(workers));
  contenders.push_back(kavrelwith(cores));
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kavrelc";
  if (fs::exists(program)) contenders.push_back(kavrelc(program, cores));
  contenders.push_back(tarwith("gzip -6", ".tar.gz", "gzip -6", "gzip"));
  contenders.push_back(tarwith("zstd -3", ".tar.zst", "zstd -3", "zstd"));

  std::printf("%s: %ju files, %ju bytes; %u cores; best of %d rounds, the programs in turn, forward and back\n\n",
              given.empty() ? ("the Canterbury corpus " + std::to_string(copies) + " times over").c_str()
                            : given.string().c_str(),
              files, bytes, cores, rounds);
  std::fflush(stdout);
  const fs::path into = work / "restored";
  const fs::path firstarchive = work / "first.kvz";
  for (int round = 0; round < rounds; ++round) {
    std::vector<contender*> order;
    for (contender& c : contenders) order.push_back(&c);
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    for (contender* c : order) {
      const fs::path archive = work / c->archivename;
      fs::remove(archive);
      // An archive keeps each file's access time, which reading it may
      // have changed: every run starts from the same times.
      if (c->workers != 0) settimes(folder);
      runfigures created = runprocess(c->create(archive, folder));
      fs::remove_all(into);
      fs::create_directory(into);
      fs::path extracting = archive;
      if (c->besidearchive) fs::rename(archive, extracting = into / c->archivename);
      runfigures extracted = runprocess(c->extract(extracting, into));
      if (c->besidearchive) fs::rename(extracting, archive);
      if (!sametree(into / folder.filename(), folder, original)) fail(c->name + " restored another tree");
      // Packed bytes are the same whatever the number of workers.
      if (c->workers != 0) {
        if (!fs::exists(firstarchive)) fs::copy_file(archive, firstarchive);
        if (!samecontent(archive, firstarchive)) fail(c->name + " wrote another archive");
      }
      c->createseconds.push_back(created.seconds);
      c->extractseconds.push_back(extracted.seconds);
      c->createkib = std::max(c->createkib, created.peakkib);
      c->extractkib = std::max(c->extractkib, extracted.peakkib);
      c->packed = fs::file_size(archive);
    }
  }
  printtable(contenders, bytes);

  for (const contender& all : contenders) {
    if (all.workers != cores) continue;
    for (const contender& tar : contenders)
      if (tar.workers == 0)
        std::printf("\n%s against %s: create %.2fx as fast, extract %.2fx as fast", all.name.c_str(),
                    tar.name.c_str(), best(tar.createseconds) / best(all.createseconds),
                    best(tar.extractseconds) / best(all.extractseconds));
  }
  std::printf("\n");
  return 0;
}
