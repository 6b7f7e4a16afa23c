// Workload mode: makes each workload in the work folder just before its
// race and removes it after, so the disk holds one at a time; the engine's
// coders come last, since they read their files into this process, whose
// peak memory the programs started later would count as theirs.
#include "bench/workloadmode.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/arguments.h"
#include "bench/coderratios.h"
#include "bench/programrace.h"
#include "bench/trees.h"
#include "bench/workfolder.h"
#include "bench/workloads.h"
#include "platform/cores.h"

namespace fs = std::filesystem;

namespace {

// The message of every argument error, whether from numberafter or fail.
constexpr const char* usage =
    "usage: kavrel_bench --workload [small|large|text|tiny|engine|FOLDER]... [--rounds R] [--xz-rounds X]\n"
    "                    [--seconds S] [--large-files N] [--large-mib M] [--text-mib M] [--tiny-files N]";

// Throwing rather than exiting lets any object already built unwind normally.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A folder to race: generated, or a copy of one named.
struct folderworkload {
  // Exactly one of the two is used: `generated` for a made workload, or `given` (left empty
  // otherwise) for a folder to copy.
  std::optional<workload> generated;
  fs::path given;
};

struct request {
  std::vector<folderworkload> folders;
  bool engine = false;
  int rounds = 3, xzrounds = 1;
  double seconds = 0.5;
  workloadsizes sizes;
};

// Each flag reads the next argument through numberafter, which receives a least value: 1 round, 0
// xz rounds (which leaves xz out), 0.01 s, and 1 for each size. A bare word is tried as "engine",
// then as a workload name, then as a folder. So a folder named like a workload is taken as that
// workload, and a workload named twice is raced twice.
request readrequest(const std::vector<std::string_view>& arguments) {
  request wanted;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (argument == "--rounds")
      wanted.rounds = numberafter(arguments, k, 1, usage);
    else if (argument == "--xz-rounds")
      wanted.xzrounds = numberafter(arguments, k, 0, usage);
    else if (argument == "--seconds")
      wanted.seconds = numberafter(arguments, k, 0.01, usage);
    else if (argument == "--large-files")
      wanted.sizes.largefiles = numberafter(arguments, k, 1u, usage);
    else if (argument == "--large-mib")
      wanted.sizes.largemib = numberafter(arguments, k, 1u, usage);
    else if (argument == "--text-mib")
      wanted.sizes.textmib = numberafter(arguments, k, 1u, usage);
    else if (argument == "--tiny-files")
      wanted.sizes.tinyfiles = numberafter(arguments, k, 1u, usage);
    else if (argument.starts_with("--"))
      fail(usage);
    else if (argument == "engine")
      wanted.engine = true;
    else if (std::optional<workload> kind = workloadnamed(argument))
      wanted.folders.push_back({kind, {}});
    else if (fs::is_directory(argument))
      wanted.folders.push_back({std::nullopt, fs::path(argument)});
    else
      fail(std::string(argument) + " is neither a workload nor a folder");
  }
  // Asking for nothing, flags alone included, means everything: the four generated workloads, then
  // the engine.
  if (wanted.folders.empty() && !wanted.engine) {
    for (workload kind : {workload::small, workload::large, workload::text, workload::tiny})
      wanted.folders.push_back({kind, {}});
    wanted.engine = true;
  }
  return wanted;
}

struct target {
  std::string workload;
  std::string claim;
  bool met = false;
  std::string figure;
};

void printtarget(const target& t) {
  std::printf("- %s: %s: %s, %s\n", t.workload.c_str(), t.claim.c_str(), t.met ? "met" : "NOT MET", t.figure.c_str());
}

// The text is cut at 255 characters, because snprintf never writes past the buffer.
std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// `ours` at least `floor` times as fast as `theirs`, both best times.
target speedtarget(const std::string& workloadname, const std::string& claim, double ours, double theirs, double floor,
                   const std::string& who) {
  // Speed is inverse time. If ours is 1.0 s and theirs 2.5 s, the ratio is 2.5x, which meets a
  // floor of 2.
  const double ratio = theirs / ours;
  return {workloadname, claim, ratio >= floor,
          format("%.2fx (%s %.3f s against %.3f s)", ratio, who.c_str(), ours, theirs)};
}

// The targets of the generated workloads, and those every folder has.
std::vector<target> foldertargets(const std::string& workloadname, std::optional<workload> kind,
                                  const std::vector<contender>& field, unsigned cores) {
  std::vector<target> targets;
  // The program as a user runs it: kavrelc when it was built, else the
  // roads with every core.
  const contender* program = findcontender(field, contenderkind::kavrelc);
  if (program == nullptr) program = findcontender(field, contenderkind::roads, cores);
  const contender* gzip = findcontender(field, "tar, gzip -6");
  // Capped at eight workers. With 16 cores this gives "8 workers"; with 4 cores, "4 (all)
  // workers".
  const unsigned many = std::min(cores, 8u);
  const contender* one = findcontender(field, contenderkind::roads, 1);
  const contender* two = findcontender(field, contenderkind::roads, 2);
  const contender* manyworkers = findcontender(field, contenderkind::roads, many);
  const std::string manyname = std::to_string(many) + (many < 8 ? " (all) workers" : " workers");

  auto againstgzip = [&](double createfloor, double extractfloor, const std::string& createclaim,
                         const std::string& extractclaim) {
    // Without gzip installed, the gzip comparisons are left out rather than failing.
    if (gzip == nullptr) return;
    targets.push_back(
        speedtarget(workloadname, createclaim, program->bestcreate(), gzip->bestcreate(), createfloor, program->name));
    targets.push_back(speedtarget(workloadname, extractclaim, program->bestextract(), gzip->bestextract(), extractfloor,
                                  program->name));
  };
  // Only the large, text and tiny workloads have gzip and scaling targets. Given folders and the
  // small workload get only the checks that follow.
  if (kind == workload::large) {
    againstgzip(2, 2, "create at least 2x as fast as tar -czf", "extract at least 2x as fast as tar -xzf");
    // With one core, `many` is 1, and the road would be measured against itself.
    if (many > 1)
      targets.push_back(speedtarget(workloadname, "create with " + manyname + " at least 3x as fast as with 1",
                                    manyworkers->bestcreate(), one->bestcreate(), 3, manyworkers->name));
  } else if (kind == workload::text) {
    againstgzip(0.42, 0.8, "create at least 0.42x as fast as tar -czf", "extract at least 0.8x as fast as tar -xzf");
  } else if (kind == workload::tiny) {
    againstgzip(1, 1, "create at least as fast as tar -czf", "extract at least as fast as tar -xzf");
  }
  // With two cores, `many` is 2 and the "many" road is the two-worker road, so there is nothing to
  // compare.
  if (many > 2) {
    targets.push_back(speedtarget(workloadname, "create with " + manyname + " no slower than with 2",
                                  manyworkers->bestcreate(), two->bestcreate(), 1, manyworkers->name));
    targets.push_back(speedtarget(workloadname, "extract with " + manyname + " no slower than with 2",
                                  manyworkers->bestextract(), two->bestextract(), 1, manyworkers->name));
  }

  // Peak memory of every run of kavrel, against 64 MB (decimal, the stricter reading).
  constexpr double limitkib = 64e6 / 1024;
  std::size_t largest = 0;
  std::string where;
  for (const contender& c : field) {
    // tar is skipped, so both kavrelc and every road count. `where` names the first run to reach
    // the largest value. If every run shows 0, `where` stays empty.
    if (c.kind == contenderkind::tar) continue;
    for (auto [kib, road] : {std::pair{c.createkib, "create"}, std::pair{c.extractkib, "extract"}})
      if (kib > largest) {
        largest = kib;
        where = c.name + ", " + road;
      }
  }
  targets.push_back({workloadname, "peak memory under 64 MB in every run of kavrel", largest < limitkib,
                     format("largest %.1f MiB = %.1f MB (%s)", largest / 1024.0, largest * 1024 / 1e6, where.c_str())});
  return targets;
}

std::vector<target> codertargets(const coderspeeds& speeds) {
  // The first entry of `speeds.coders` is taken as the block coder, so measurecoderspeeds must
  // return at least one coder, block first.
  const coderspeed& block = speeds.coders.front();
  return {{"engine", "block coder encodes at least 0.31x as fast as zlib -6", block.encoderatio() >= 0.31,
           format("%.3fx", block.encoderatio())},
          {"engine", "block coder decodes at least 0.16x as fast as zlib -6", block.decoderatio() >= 0.16,
           format("%.3fx", block.decoderatio())}};
}

}  // namespace

int runworkloadmode(const std::vector<std::string_view>& arguments) {
  // Arguments are read before the work folder exists, so a bad command line leaves nothing to
  // remove.
  const request wanted = readrequest(arguments);
  const unsigned cores = corecount();
  workfolder work("workloadbench");
  const std::vector<contender> everyone = contendersfor(cores, wanted.xzrounds);
  std::printf(
      "%u cores; every program on every folder in a process of its own, best of %d rounds (tar with xz: "
      "%d), the programs in turn, forward and back; every restored tree compared\n",
      cores, wanted.rounds, std::min(wanted.rounds, wanted.xzrounds));

  std::vector<target> targets;
  for (const folderworkload& item : wanted.folders) {
    // Each workload is built under "source" and removed after its race, so the disk holds one
    // workload at a time.
    const fs::path sources = work.path() / "source";
    fs::path folder;
    std::string name;
    if (item.generated) {
      name = std::string(nameof(*item.generated));
      folder = sources / name;
      makeworkload(*item.generated, wanted.sizes, folder);
    } else {
      name = item.given.string();
      folder = copyfolder(item.given, sources);
    }
    // The totals are taken before the race, because "source" is removed before the table that
    // needs the byte count.
    const treetotals totals = totalsof(treeof(folder));
    std::printf("\n## %s: %s%ju %s, %ju bytes\n\n", name.c_str(),
                item.generated ? (describe(*item.generated, wanted.sizes) + "; ").c_str() : "", totals.files,
                totals.files == 1 ? "file" : "files", totals.bytes);
    // Flushing before the race keeps this heading ahead of the progress and output of the
    // processes the race starts.
    std::fflush(stdout);
    // Each folder races a fresh copy of the field, so times and memory from one folder never mix
    // into the next.
    std::vector<contender> field = everyone;
    race(field, folder, work.path() / "race", wanted.rounds, name);
    fs::remove_all(sources);
    printrace(field, totals.bytes);
    std::printf("\n");
    for (const target& t : foldertargets(name, item.generated, field, cores)) {
      printtarget(t);
      targets.push_back(t);
    }
    std::fflush(stdout);
  }

  if (wanted.engine) {
    const coderspeeds speeds = measurecoderspeeds(wanted.seconds);
    std::printf("\n## engine: one thread, %s; the fastest run of each coding, at least %.2g s of runs\n\n",
                speeds.files.c_str(), wanted.seconds);
    printcoderspeeds(speeds);
    std::printf("\n");
    for (const target& t : codertargets(speeds)) {
      printtarget(t);
      targets.push_back(t);
    }
  }

  // The closing list repeats every target printed above, folders first and the engine last.
  std::printf("\n## targets\n\n");
  for (const target& t : targets) printtarget(t);
  return 0;
}
