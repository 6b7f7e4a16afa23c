// The whole program on one folder beside tar: the create and extraction
// roads with 1, 2, 4, 8 and all workers (the counts below the cores, then
// all), kavrelc (when it was built beside the benchmark) as a user runs it,
// and tar with gzip -6, zstd -3 and xz -6 (those installed). Each create
// and extract is a process of its own; the programs take turns over the
// rounds, forward and back. Every restored tree is compared with the
// folder and every archive of kavrel with the one-worker archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The first argument of the process that runs one road for a race: then
// "create" or "extract", the workers, the archive, and the folder to
// archive or to extract into.
inline constexpr std::string_view roadprobeargument = "--folder-probe";
int runroadprobe(const std::vector<std::string_view>& arguments);

enum class contenderkind { roads, kavrelc, tar };

struct contender {
  std::string name;
  contenderkind kind = contenderkind::roads;
  unsigned workers = 0;  // kavrel's; 0 for tar
  int rounds = 0;        // at most; 0 for as many as the race has
  std::string archivename;
  std::function<std::vector<std::string>(const std::filesystem::path& archive, const std::filesystem::path& folder)>
      create;
  std::function<std::vector<std::string>(const std::filesystem::path& archive, const std::filesystem::path& into)>
      extract;
  // What the rounds measured.
  std::vector<double> createseconds, extractseconds;
  std::size_t createkib = 0, extractkib = 0;  // the most of any round
  std::uintmax_t packed = 0;

  double bestcreate() const;
  double bestextract() const;
};

// Everything that races on this machine with `cores` cores. tar with xz
// runs `xzrounds` rounds at the most (none leaves it out): it takes longer
// than all the others together. A compressor that is not installed is
// named on standard error and left out.
std::vector<contender> contendersfor(unsigned cores, int xzrounds);

// The contender of `kind` with `workers` (0: any), or null; or the one
// named (tar's: "tar, gzip -6").
const contender* findcontender(const std::vector<contender>& field, contenderkind kind, unsigned workers = 0);
const contender* findcontender(const std::vector<contender>& field, std::string_view name);

// Runs `field` on `folder` for `rounds` rounds. The archives are written
// beside `folder`; the restored trees go to `scratch`, a new folder apart
// from `folder`, removed at the end. `label` names the race in the progress
// shown on a terminal. Throws when a run fails, restores another tree or
// writes another archive than one worker.
void race(std::vector<contender>& field, const std::filesystem::path& folder, const std::filesystem::path& scratch,
          int rounds, const std::string& label);

// The table of a race as Markdown: packed size, best times and their
// spread (none for one round), speed against tar with gzip, peak memory.
void printrace(const std::vector<contender>& field, std::uintmax_t originalbytes);
