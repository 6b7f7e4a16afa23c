// The race of the whole-program runs. The parent holds little while it
// runs (it compares trees and archives from the disk, a block at a time),
// since a child's peak memory count starts from its parent's.
#include "bench/programrace.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "archive/createroad.h"
#include "archive/extraction.h"
#include "bench/processrun.h"
#include "bench/trees.h"
#include "platform/heap.h"
#include "support/silenthost.h"

namespace fs = std::filesystem;

namespace {

// Every failure here becomes a runtime_error carrying its text.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The roads' host in a probe: it shows nothing but why a run failed, and
// the folders it extracts into are new, so it is never asked anything.
class quietroadhost final : public silenthost {
 public:
  // Reports go to standard error, which runprocess leaves open while standard output is discarded.
  void showfailure(status result, std::string_view subject) override {
    std::fprintf(stderr, "%s\n", statustext(result, subject).c_str());
  }
};

// Runs this same executable with roadprobeargument, so each create and extract is a fresh process
// whose time and peak memory wait4 reports. The worker count travels as a string argument.
contender roadswith(unsigned workers) {
  contender kavrel;
  kavrel.name = "kavrel, " + std::to_string(workers) + (workers == 1 ? " worker" : " workers");
  kavrel.kind = contenderkind::roads;
  kavrel.workers = workers;
  kavrel.archivename = "kavrel-" + std::to_string(workers) + ".kvz";
  const std::string count = std::to_string(workers);
  kavrel.create = [count](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{"/proc/self/exe", std::string(roadprobeargument), "create", count, archive, folder};
  };
  kavrel.extract = [count](const fs::path& archive, const fs::path& into) {
    return std::vector<std::string>{"/proc/self/exe", std::string(roadprobeargument), "extract", count, archive, into};
  };
  return kavrel;
}

// The console program as a user runs it, with every core. It extracts
// into the folder of its archive, so the race moves the archive there.
contender kavrelc(const fs::path& program, unsigned cores) {
  contender kavrel;
  kavrel.name = "kavrelc";
  kavrel.kind = contenderkind::kavrelc;
  kavrel.workers = cores;
  kavrel.archivename = "kavrelc.kvz";
  kavrel.create = [program](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{program, archive, folder};
  };
  // The folder argument is ignored: the race moves the archive into the extraction folder first.
  kavrel.extract = [program](const fs::path& archive, const fs::path&) {
    return std::vector<std::string>{program, "-d", archive};
  };
  return kavrel;
}

contender tarwith(const std::string& compressor, const std::string& level, const std::string& suffix) {
  contender tar;
  tar.name = "tar, " + compressor + " " + level;
  tar.kind = contenderkind::tar;
  tar.archivename = "tar" + suffix;
  // Creation passes the compressor with its level to -I; extraction uses the bare compressor. -C
  // with the parent and the folder's name stores paths starting at that name, where the race looks
  // for the restored tree.
  tar.create = [compress = compressor + " " + level](const fs::path& archive, const fs::path& folder) {
    return std::vector<std::string>{
        "tar", "-I", compress, "-cf", archive, "-C", folder.parent_path(), folder.filename()};
  };
  tar.extract = [compressor](const fs::path& archive, const fs::path& into) {
    return std::vector<std::string>{"tar", "-I", compressor, "-xf", archive, "-C", into};
  };
  return tar;
}

// The fastest round counts.
double best(const std::vector<double>& seconds) { return *std::min_element(seconds.begin(), seconds.end()); }

// How far the slowest round lies above the best, in percent; "-" for one round.
std::string spread(const std::vector<double>& seconds) {
  // Rounds of 2.0 s and 2.3 s give 100 × (2.3 / 2.0 − 1), printed as "15%".
  if (seconds.size() < 2) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%",
                100.0 * (*std::max_element(seconds.begin(), seconds.end()) / best(seconds) - 1.0));
  return text;
}

// Shows on a terminal where the race is; a log gets only the results.
void showstep(const std::string& label, int round, int rounds, const contender& c) {
  // Checked once per process.
  static const bool terminal = ::isatty(STDERR_FILENO) == 1;
  if (!terminal) return;
  // \r and \033[K return to the line's start and clear it, so each step overwrites the last. The
  // round is printed from 1.
  std::fprintf(stderr, "\r\033[K%s: round %d of %d, %s", label.c_str(), round + 1, rounds, c.name.c_str());
  std::fflush(stderr);
}

void endsteps() {
  if (::isatty(STDERR_FILENO) == 1) std::fprintf(stderr, "\r\033[K");
}

}  // namespace

double contender::bestcreate() const { return best(createseconds); }
double contender::bestextract() const { return best(extractseconds); }

// The first argument picks the action: anything other than "create" extracts. The exit status is 0
// only for status::ok, and runprocess throws on any other.
int runroadprobe(const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 4) fail("the road probe takes create or extract, the workers, an archive and a folder");
  keepfreedheap();  // as the programs do
  quietroadhost quiet;
  archivesettings options;
  const unsigned workers = static_cast<unsigned>(std::stoul(std::string(arguments[1])));
  const std::string archive(arguments[2]), folder(arguments[3]);
  status result;
  if (arguments[0] == "create") {
    createrun run(quiet, options);
    run.workers = workers;
    result = run.run(std::vector<std::string>{archive, folder});
  } else {
    extractrun run(quiet, options);
    run.workers = workers;
    // Extracts into the folder given.
    run.basefolder = folder;
    result = run.extractarchive(archive);
  }
  return result == status::ok ? 0 : 1;
}

std::vector<contender> contendersfor(unsigned cores, int xzrounds) {
  std::vector<contender> field;
  // Powers of two below the core count, then the core count itself, so no count appears twice: 6
  // cores give 1, 2, 4, 6; 8 give 1, 2, 4, 8; one core gives 1 alone.
  for (unsigned workers : {1u, 2u, 4u, 8u})
    if (workers < cores) field.push_back(roadswith(workers));
  field.push_back(roadswith(cores));
  // kavrelc is looked for beside this program's executable and is left out, without a word, when
  // it is not there.
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kavrelc";
  if (fs::exists(program)) field.push_back(kavrelc(program, cores));
  // tar is required; each compressor is optional, and a missing one is announced and left out.
  if (!installed("tar")) fail("tar is not installed");
  auto addtar = [&field](const char* compressor, const char* level, const char* suffix, int rounds) {
    if (!installed(compressor)) {
      std::fprintf(stderr, "kavrel_bench: %s is not installed; tar with %s is left out\n", compressor, compressor);
      return;
    }
    field.push_back(tarwith(compressor, level, suffix));
    field.back().rounds = rounds;
  };
  // A rounds value of 0 means every round; xz runs only in the first xzrounds rounds.
  addtar("gzip", "-6", ".tar.gz", 0);
  addtar("zstd", "-3", ".tar.zst", 0);
  if (xzrounds > 0) addtar("xz", "-6", ".tar.xz", xzrounds);
  return field;
}

// Workers 0 matches any count; the first match in field order is returned.
const contender* findcontender(const std::vector<contender>& field, contenderkind kind, unsigned workers) {
  for (const contender& c : field)
    if (c.kind == kind && (workers == 0 || c.workers == workers)) return &c;
  return nullptr;
}

const contender* findcontender(const std::vector<contender>& field, std::string_view name) {
  for (const contender& c : field)
    if (c.name == name) return &c;
  return nullptr;
}

void race(std::vector<contender>& field, const fs::path& folder, const fs::path& scratch, int rounds,
          const std::string& label) {
  // The original tree is read once, and every restore is compared with it.
  const treemap original = treeof(folder);
  fs::create_directory(scratch);
  const fs::path into = scratch / "restored";
  const fs::path firstarchive = scratch / "first.kvz";
  for (int round = 0; round < rounds; ++round) {
    std::vector<contender*> order;
    for (contender& c : field)
      if (c.rounds == 0 || round < c.rounds) order.push_back(&c);
    // Odd rounds run the field in reverse, so that no program always runs right after the same
    // other one.
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    for (contender* c : order) {
      showstep(label, round, rounds, *c);
      const bool kavrel = c->kind != contenderkind::tar;
      // Beside the folder, so that kavrel stores its paths from there.
      const fs::path archive = folder.parent_path() / c->archivename;
      // Any archive left from an earlier contender or round is removed before this one is written.
      fs::remove(archive);
      // An archive keeps each file's access time, which reading it may
      // have changed: every run starts from the same times.
      if (kavrel) settimes(folder);
      runfigures created = runprocess(c->create(archive, folder));
      c->packed = fs::file_size(archive);
      // Packed bytes are the same whatever the number of workers.
      if (kavrel) {
        // The first kavrel archive of the whole race becomes the reference. Every later kavrel
        // archive, whatever its worker count, must match it byte for byte.
        if (!fs::exists(firstarchive)) fs::copy_file(archive, firstarchive);
        if (!samecontent(archive, firstarchive)) fail(c->name + " wrote another archive");
      }
      fs::remove_all(into);
      fs::create_directory(into);
      fs::path extracting = archive;
      // kavrelc extracts beside its archive, so the archive is moved into `into`, and `extracting`
      // takes the new path in the same call.
      if (c->kind == contenderkind::kavrelc) fs::rename(archive, extracting = into / c->archivename);
      runfigures extracted = runprocess(c->extract(extracting, into));
      fs::remove(extracting);
      // The archives store paths from the folder's name, so the restored tree lies at into / that
      // name.
      if (!sametree(into / folder.filename(), folder, original)) fail(c->name + " restored another tree");
      fs::remove_all(into);
      // Times are kept only after the round trip has been checked. Memory keeps only its largest
      // value over the rounds.
      c->createseconds.push_back(created.seconds);
      c->extractseconds.push_back(extracted.seconds);
      c->createkib = std::max(c->createkib, created.peakkib);
      c->extractkib = std::max(c->extractkib, extracted.peakkib);
    }
  }
  // Clears the progress line before the scratch folder goes.
  endsteps();
  fs::remove_all(scratch);
}

void printrace(const std::vector<contender>& field, std::uintmax_t originalbytes) {
  const contender* gzip = findcontender(field, "tar, gzip -6");
  std::printf(
      "| program | packed bytes | ratio | create s | spread | extract s | spread | create vs tar+gzip | "
      "extract vs tar+gzip | create peak MiB | extract peak MiB |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  // Each speed against tar+gzip is gzip's best time over this program's: gzip at 4.0 s and this
  // one at 2.0 s gives 2.00x. Without gzip, both columns show "-".
  for (const contender& c : field) {
    std::string versusgzip = "- | -";
    if (gzip != nullptr) {
      char text[64];
      std::snprintf(text, sizeof text, "%.2fx | %.2fx", gzip->bestcreate() / c.bestcreate(),
                    gzip->bestextract() / c.bestextract());
      versusgzip = text;
    }
    // The ratio is packed bytes over original bytes, so 0.250 means a quarter of the size. Peak
    // KiB divided by 1024 gives MiB.
    std::printf("| %s | %ju | %.3f | %.3f | %s | %.3f | %s | %s | %.1f | %.1f |\n", c.name.c_str(), c.packed,
                originalbytes > 0 ? static_cast<double>(c.packed) / static_cast<double>(originalbytes) : 0.0,
                c.bestcreate(), spread(c.createseconds).c_str(), c.bestextract(), spread(c.extractseconds).c_str(),
                versusgzip.c_str(), c.createkib / 1024.0, c.extractkib / 1024.0);
  }
}
