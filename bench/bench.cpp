// kavrel_bench: compression ratio, encode/decode throughput and peak memory
// of kavrel's coders beside reference coders, on every file of the Canterbury
// corpus or on files named on the command line, then the ratios of kavrel's
// coders to each reference coder over the whole set. Every timed round trip
// is verified.
//
//   kavrel_bench [--seconds S] [--coder NAME]... [--whiten] [FILE|FOLDER]...
//
// S is the least time spent on each timing (default 0.5); the fastest
// repetition counts. --coder picks columns by name (default: all).
// --whiten codes the files with every 512-byte stretch XORed with a key of
// its own, which makes text look binary to the engine, so that its normal
// coding measures the block coder with its window.
//
//   kavrel_bench --folder [--rounds R] [--xz-rounds X] [--copies N] [FOLDER]
//
// measures the whole program on a folder instead (bench/foldermode.h), and
//
//   kavrel_bench --workload [small|large|text|tiny|engine|FOLDER]... [OPTION]...
//
// on generated workloads and folders, with the engine's coders on one
// thread, against the speed and memory targets (bench/workloadmode.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "bench/codecs.h"
#include "bench/foldermode.h"
#include "bench/measurement.h"
#include "bench/memoryprobe.h"
#include "bench/programrace.h"
#include "bench/report.h"
#include "bench/roundtrip.h"
#include "bench/samples.h"
#include "bench/workloadmode.h"

namespace {

measurement measure(const codec& coder, const sample& file, double seconds) {
  timedroundtrip timed = timeroundtrip(coder, file.content, seconds, file.name);
  measurement result;
  result.original = file.content.size();
  result.packed = timed.packed.size();
  result.encodeseconds = timed.encodeseconds;
  result.decodeseconds = timed.decodeseconds;
  result.encodekib = peakmemorykib(coder, codingway::encode, file.content, result.original, result.packed);
  result.decodekib = peakmemorykib(coder, codingway::decode, timed.packed, result.original, result.original);
  return result;
}

int run(int argc, char** argv) {
  if (argc > 1 && argv[1] == foldermodeargument)
    return runfoldermode(std::vector<std::string_view>(argv + 2, argv + argc));
  if (argc > 1 && argv[1] == workloadmodeargument)
    return runworkloadmode(std::vector<std::string_view>(argv + 2, argv + argc));
  if (argc > 1 && argv[1] == roadprobeargument)
    return runroadprobe(std::vector<std::string_view>(argv + 2, argv + argc));
  std::vector<codec> allcoders = benchmarkcodecs();
  if (argc > 1 && argv[1] == memoryprobeargument)
    return runmemoryprobe(allcoders, std::vector<std::string_view>(argv + 2, argv + argc));

  double seconds = 0.5;
  std::vector<std::string> wanted;
  std::vector<sample> samples;
  bool whitened = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (argument == "--coder" && i + 1 < argc) {
      wanted.push_back(argv[++i]);
    } else if (argument == "--whiten") {
      whitened = true;
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: kavrel_bench [--seconds S] [--coder NAME]... [--whiten] [FILE|FOLDER]...\n");
      return 2;
    } else {
      addsamples(argument, samples);
    }
  }
  if (samples.empty()) samples = defaultsamples();
  if (whitened) whiten(samples);

  std::vector<codec> coders;
  for (codec& coder : allcoders)
    if (wanted.empty() || std::ranges::find(wanted, coder.name) != wanted.end()) coders.push_back(std::move(coder));

  std::vector<measurement> totals(coders.size());
  printheader("file");
  for (const sample& file : samples) {
    for (std::size_t c = 0; c < coders.size(); ++c) {
      measurement m = measure(coders[c], file, seconds);
      totals[c].add(m);
      printrow(file.name, coders[c].name, m);
    }
    std::fflush(stdout);
  }
  std::printf("\n");
  printheader("all files");
  for (std::size_t c = 0; c < coders.size(); ++c) printrow("all files", coders[c].name, totals[c]);
  std::printf("\n");
  printratios(coders, totals);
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
