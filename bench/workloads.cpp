// Writes the generated workloads, a piece of 1 MiB at a time, in a forked
// child: the process that times the programs keeps its memory small, since
// the peak memory counted for the programs it starts begins from its own.
#include "bench/workloads.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "bench/englishtext.h"
#include "bench/workfolder.h"
#include "support/checksum.h"
#include "support/generateddata.h"

namespace fs = std::filesystem;

namespace {

// Each file is written in pieces of at most this size, so the child holds one piece at a time; a
// file of 2.5 MiB is written as pieces of 1, 1 and 0.5 MiB.
constexpr std::size_t piecebytes = std::size_t{1} << 20;
constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
// With the default 20000 tiny files this gives 200 folders, folder000 to folder199.
constexpr unsigned tinyperfolder = 100;
// Both bounds are inclusive: the size below is 50 plus a draw below 451, so it runs from 50 to
// 500.
constexpr std::uint32_t tinysmallest = 50, tinylargest = 500;

enum class content { text, binary };

// One table serves both lookups, so a name and its kind cannot disagree between nameof and
// workloadnamed.
struct workloadname {
  workload kind;
  std::string_view name;
};
constexpr std::array<workloadname, 4> workloadnames = {{
    {workload::small, "small"},
    {workload::large, "large"},
    {workload::text, "text"},
    {workload::tiny, "tiny"},
}};

using generatorfunction = generated::bytes (*)(std::size_t size, std::uint32_t seed);

// A text is made of 1 MiB sections: prose three times in five, else markup
// or a table.
constexpr std::array<generatorfunction, 5> textsections = {englishtext, englishtext, englishtext, generated::markup,
                                                           generated::table};

// The piece's seed is drawn first and, for text, the section kind second, so the sequence of draws
// on `g` fixes every byte; reordering them changes every generated workload.
generated::bytes piece(content kind, std::size_t size, generated::generator& g) {
  const std::uint32_t seed = g.next();
  if (kind == content::binary) return generated::binarymix(size, seed);
  return textsections[g.below(textsections.size())](size, seed);
}

void writebytes(std::ofstream& out, const generated::bytes& content) {
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

void closewritten(std::ofstream& out, const fs::path& path) {
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writefile(const fs::path& path, content kind, std::uint64_t size, std::uint32_t seed) {
  std::ofstream out(path, std::ios::binary);
  generated::generator g(seed);
  // The last piece is the remainder of the size; a size of 0 writes nothing but still leaves an
  // empty file. An interrupt is checked once per piece, that is once per MiB.
  for (std::uint64_t written = 0; written < size; written += piecebytes) {
    stopifinterrupted();
    writebytes(out, piece(kind, static_cast<std::size_t>(std::min<std::uint64_t>(piecebytes, size - written)), g));
  }
  // Write failures only set the stream's state, so they surface here, after the close, for the
  // whole file at once.
  closewritten(out, path);
}

// `count` files of `size` bytes, texts and binaries in turn.
void writehalves(const fs::path& folder, const char* stem, unsigned count, std::uint64_t size, std::uint32_t seed) {
  for (unsigned k = 0; k < count; ++k) {
    char name[64];
    // Texts take the even indexes, so an odd count gives one text more than binaries; each file
    // gets its own seed, `seed + k`.
    const bool text = k % 2 == 0;
    std::snprintf(name, sizeof name, "%s-%02u.%s", stem, k + 1, text ? "txt" : "bin");
    writefile(folder / name, text ? content::text : content::binary, size, seed + k);
  }
}

// Prose, tables and binary data in turn: half prose, a quarter each of the others.
struct tinykind {
  generatorfunction make;
  const char* extension;
};
// The kind follows the file's index, not a draw: file00003 is always binary and file00001 always a
// table.
constexpr std::array<tinykind, 4> tinykinds = {{
    {englishtext, "txt"},
    {generated::table, "csv"},
    {englishtext, "txt"},
    {generated::binarymix, "bin"},
}};

void writetiny(const fs::path& folder, unsigned count, std::uint32_t seed) {
  generated::generator g(seed);
  std::unordered_set<std::uint64_t> made;
  for (unsigned k = 0; k < count; ++k) {
    // A folder is made just before its first file; the interrupt check is also made once per
    // folder, not per file.
    if (k % tinyperfolder == 0) {
      stopifinterrupted();
      char name[32];
      std::snprintf(name, sizeof name, "folder%03u", k / tinyperfolder);
      fs::create_directory(folder / name);
    }
    // The size is drawn before the content seeds, so a redrawn content below keeps the size
    // already chosen.
    const std::uint32_t size = tinysmallest + g.below(tinylargest - tinysmallest + 1);
    const tinykind& kind = tinykinds[k % tinykinds.size()];
    // A file that another's checksum matches is made again from the next
    // seed: no two files are the same.
    generated::bytes content;
    // Files are compared by checksum, not bytes, and each retry takes the next seed from `g`, so
    // one collision shifts the seeds of every later file.
    do content = kind.make(size, g.next());
    while (!made.insert(fnv1a64(content)).second);
    char name[48];
    // The file number is not reset per folder: file00100 lies in folder001.
    std::snprintf(name, sizeof name, "folder%03u/file%05u.%s", k / tinyperfolder, k, kind.extension);
    std::ofstream out(folder / name, std::ios::binary);
    writebytes(out, content);
    closewritten(out, folder / name);
  }
}

// Each workload has a fixed seed of its own; the small workload ignores `sizes` and is always 16
// files of 1 MiB.
void writeworkload(workload kind, const workloadsizes& sizes, const fs::path& folder) {
  fs::create_directories(folder);
  switch (kind) {
    case workload::small:
      writehalves(folder, "small", 16, mebibyte, 1000);
      break;
    case workload::large:
      writehalves(folder, "large", sizes.largefiles, sizes.largemib * mebibyte, 2000);
      break;
    case workload::text:
      writefile(folder / "text.txt", content::text, sizes.textmib * mebibyte, 3000);
      break;
    case workload::tiny:
      writetiny(folder, sizes.tinyfiles, 4000);
      break;
  }
}

}  // namespace

std::string_view nameof(workload kind) {
  for (const workloadname& known : workloadnames)
    if (known.kind == kind) return known.name;
  // An empty name is returned only for a value outside the table.
  return {};
}

std::optional<workload> workloadnamed(std::string_view name) {
  for (const workloadname& known : workloadnames)
    if (known.name == name) return known.kind;
  return std::nullopt;
}

std::string describe(workload kind, const workloadsizes& sizes) {
  switch (kind) {
    case workload::small:
      return "16 files of 1 MiB, half text, half binary";
    case workload::large:
      return std::to_string(sizes.largefiles) + " files of " + std::to_string(sizes.largemib) +
             " MiB, half text, half binary";
    case workload::text:
      return "one text file of " + std::to_string(sizes.textmib) + " MiB";
    case workload::tiny:
      return std::to_string(sizes.tinyfiles) + " files of " + std::to_string(tinysmallest) + " to " +
             std::to_string(tinylargest) + " bytes, " + std::to_string(tinyperfolder) + " to a folder";
  }
  return {};
}

void makeworkload(workload kind, const workloadsizes& sizes, const fs::path& folder) {
  // Pending output is flushed before the fork, so the child's copy of the stdio buffers holds
  // nothing that its own flush would write a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot start a process to make the workload");
  if (child == 0) {
    int result = 0;
    try {
      writeworkload(kind, sizes, folder);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kavrel_bench: %s\n", error.what());
      result = 1;
    }
    std::fflush(stderr);
    // _Exit ends the child without atexit handlers, static destructors or flushing other streams,
    // all of which belong to the parent's run.
    std::_Exit(result);
  }
  // The child is registered only for the length of the wait and cleared right after it, whether or
  // not the wait succeeded.
  setrunningchild(child);
  int exitstatus = 0;
  const bool waited = ::waitpid(child, &exitstatus, 0) == child;
  setrunningchild(0);
  if (!waited) throw std::runtime_error("cannot wait for the workload");
  // The interrupt is checked before the child's status, so a child stopped by it is reported as
  // the interruption, not as a failed workload.
  stopifinterrupted();
  // A child ended by a signal fails as one that exited with 1; the child's own message is already
  // on standard error.
  if (!WIFEXITED(exitstatus) || WEXITSTATUS(exitstatus) != 0)
    throw std::runtime_error("cannot make the workload " + std::string(nameof(kind)));
}
