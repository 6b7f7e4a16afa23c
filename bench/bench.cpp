// kavrel_bench: compression ratio and encode/decode throughput of the text
// coder beside reference coders, on the Canterbury text files or on files
// named on the command line. Every timed round trip is verified.
//
//   kavrel_bench [--seconds S] [--coder NAME]... [FILE|FOLDER]...
//
// S is the least time spent on each measurement (default 0.5); the fastest
// repetition counts. --coder picks columns by name (default: all).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/enginehost.h"
#include "bench/codecs.h"

namespace {

// The engine reports progress through a host; the benchmark shows none of it.
class quiethost : public enginehost {
 public:
  void showprogress(hostpoint, std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void showstatus(hostpoint, hostvalues) override {}
  void pausepoint() override {}
  void showmessage(hostpoint, hostvalues) override {}
  overwriteanswer askoverwrite(std::string_view, extractroad) override { return overwriteanswer::No; }
  std::string askpassphrase(passphrasekind, std::string_view) override { return {}; }
  void waitkey(hostpoint) override {}
  void showarchiveinfo(const archiveheader&) override {}
  void showentry(const fileentry&) override {}
};

const char* const canterburytexts[] = {"alice29.txt", "asyoulik.txt", "cp.html",     "fields.c",
                                       "grammar.lsp", "lcet10.txt",   "plrabn12.txt", "xargs.1"};

struct sample {
  std::string name;
  bytes content;
};

bytes readfile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void addsamples(const std::filesystem::path& path, std::vector<sample>& samples) {
  if (std::filesystem::is_directory(path)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) samples.push_back({file.filename().string(), readfile(file)});
  } else {
    samples.push_back({path.filename().string(), readfile(path)});
  }
}

using benchclock = std::chrono::steady_clock;

// Runs `step` until `seconds` have passed (at least twice) and returns the
// fastest run in seconds.
template <typename operation>
double fastestrun(double seconds, operation step) {
  double fastest = 1e30, spent = 0;
  for (int runs = 0; runs < 2 || spent < seconds; ++runs) {
    auto start = benchclock::now();
    step();
    double elapsed = std::chrono::duration<double>(benchclock::now() - start).count();
    fastest = std::min(fastest, elapsed);
    spent += elapsed;
  }
  return fastest;
}

struct measurement {
  std::size_t original = 0, packed = 0;
  double encodeseconds = 0, decodeseconds = 0;

  void add(const measurement& other) {
    original += other.original;
    packed += other.packed;
    encodeseconds += other.encodeseconds;
    decodeseconds += other.decodeseconds;
  }
};

measurement measure(const codec& coder, const bytes& input, double seconds, const std::string& name) {
  measurement result;
  result.original = input.size();
  bytes packed;
  result.encodeseconds = fastestrun(seconds, [&] { packed = coder.compress(input); });
  result.packed = packed.size();
  result.decodeseconds = fastestrun(seconds, [&] {
    if (coder.decompress(packed, input.size()) != input)
      throw std::runtime_error(coder.name + " did not restore " + name);
  });
  return result;
}

double megabytespersecond(std::size_t size, double seconds) {
  return seconds > 0 ? static_cast<double>(size) / 1e6 / seconds : 0;
}

void printrow(const std::string& file, const std::string& coder, const measurement& m) {
  double ratio = m.original ? 100.0 * static_cast<double>(m.packed) / static_cast<double>(m.original) : 0;
  double bitsperbyte = m.original ? 8.0 * static_cast<double>(m.packed) / static_cast<double>(m.original) : 0;
  std::printf("%-14s %-11s %9zu %9zu %7.2f%% %6.3f %10.2f %10.2f\n", file.c_str(), coder.c_str(), m.original,
              m.packed, ratio, bitsperbyte, megabytespersecond(m.original, m.encodeseconds),
              megabytespersecond(m.original, m.decodeseconds));
}

void printheader(const char* first) {
  std::printf("%-14s %-11s %9s %9s %8s %6s %10s %10s\n", first, "coder", "size", "packed", "ratio", "bpc",
              "enc MB/s", "dec MB/s");
}

int run(int argc, char** argv) {
  double seconds = 0.5;
  std::vector<std::string> wanted;
  std::vector<sample> samples;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (argument == "--coder" && i + 1 < argc) {
      wanted.push_back(argv[++i]);
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: kavrel_bench [--seconds S] [--coder NAME]... [FILE|FOLDER]...\n");
      return 2;
    } else {
      addsamples(argument, samples);
    }
  }
  if (samples.empty())
    for (const char* name : canterburytexts) samples.push_back({name, readfile(std::filesystem::path(KAVREL_CORPUS_DIR) / name)});

  std::vector<codec> coders;
  for (codec& coder : benchmarkcodecs())
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), coder.name) != wanted.end())
      coders.push_back(std::move(coder));

  quiethost host;
  installhost(host);

  std::vector<measurement> totals(coders.size());
  printheader("file");
  for (const sample& file : samples) {
    for (std::size_t c = 0; c < coders.size(); ++c) {
      measurement m = measure(coders[c], file.content, seconds, file.name);
      totals[c].add(m);
      printrow(file.name, coders[c].name, m);
    }
  }
  std::printf("\n");
  printheader("all files");
  for (std::size_t c = 0; c < coders.size(); ++c) printrow("all files", coders[c].name, totals[c]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kavrel_bench: %s\n", error.what());
    return 1;
  }
}
