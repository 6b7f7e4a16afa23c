// Times the engine's coders and zlib on the same files in one run.
#include "bench/coderratios.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench/codecs.h"
#include "bench/roundtrip.h"
#include "bench/samples.h"
#include "support/generateddata.h"

namespace {

// Looks the coder up by its exact name and returns a reference into `coders`, so that vector must
// outlive the result; an unknown name throws with the name instead of yielding an end iterator.
const codec& coderof(const std::vector<codec>& coders, const std::string& name) {
  auto found = std::ranges::find(coders, name, &codec::name);
  if (found == coders.end()) throw std::runtime_error("no coder named " + name);
  return *found;
}

// `coder` and zlib -6 on every file of `samples`.
coderspeed timecoder(const codec& coder, const codec& zlib, const std::vector<sample>& samples, double seconds) {
  coderspeed speed;
  // Each file is timed with the coder and then with zlib, back to back on the same bytes. The byte
  // count grows once per file, and the seconds are sums of each file's fastest run.
  for (const sample& file : samples) {
    timedroundtrip ours = timeroundtrip(coder, file.content, seconds, file.name);
    timedroundtrip theirs = timeroundtrip(zlib, file.content, seconds, file.name);
    speed.bytes += file.content.size();
    speed.encodeseconds += ours.encodeseconds;
    speed.decodeseconds += ours.decodeseconds;
    speed.zlibencodeseconds += theirs.encodeseconds;
    speed.zlibdecodeseconds += theirs.decodeseconds;
  }
  return speed;
}

// Decimal megabytes: 2,000,000 bytes in 0.5 s gives 4.00. Zero seconds gives 0 rather than a
// division by zero.
double megabytespersecond(std::size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

}  // namespace

coderspeeds measurecoderspeeds(double seconds) {
  coderspeeds speeds;
  std::vector<sample> samples;
  // Whether the corpus folder exists picks the samples, and `files` records which ones the table
  // describes.
  if (std::filesystem::is_directory(KAVREL_CORPUS_DIR)) {
    samples = defaultsamples();
    speeds.files = "the Canterbury corpus";
  } else {
    for (generated::namedfile& file : generated::samplefiles())
      samples.push_back({std::move(file.name), std::move(file.content)});
    speeds.files = "the generated sample files (no corpus at " KAVREL_CORPUS_DIR ")";
  }
  const std::vector<codec> coders = benchmarkcodecs();
  const codec& zlib = coderof(coders, "zlib-6");

  // whiten() works on a copy, so the block coder sees bytes made to look binary while the text
  // coder below still gets the files unchanged.
  std::vector<sample> whitened = samples;
  whiten(whitened);
  coderspeed block = timecoder(coderof(coders, "kavrel"), zlib, whitened, seconds);
  block.coder = "block coder (normal coding)";
  block.data = "made to look binary";
  speeds.coders.push_back(block);

  coderspeed text = timecoder(coderof(coders, "text coder"), zlib, samples, seconds);
  text.coder = "text coder";
  text.data = "as they are";
  speeds.coders.push_back(text);
  return speeds;
}

void printcoderspeeds(const coderspeeds& speeds) {
  std::printf(
      "| coder | files | bytes | encode MB/s | decode MB/s | zlib-6 encode MB/s | zlib-6 decode MB/s | "
      "encode vs zlib-6 | decode vs zlib-6 |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  // The last two columns are zlib's seconds over ours: zlib at 3 s and ours at 2 s prints 1.500x.
  for (const coderspeed& c : speeds.coders)
    std::printf("| %s | %s | %zu | %.2f | %.2f | %.2f | %.2f | %.3fx | %.3fx |\n", c.coder.c_str(), c.data.c_str(),
                c.bytes, megabytespersecond(c.bytes, c.encodeseconds), megabytespersecond(c.bytes, c.decodeseconds),
                megabytespersecond(c.bytes, c.zlibencodeseconds), megabytespersecond(c.bytes, c.zlibdecodeseconds),
                c.encoderatio(), c.decoderatio());
}
