// The benchmark's folder mode: the whole program on a folder. The create
// and extraction roads archive and restore it with 1, 2, 4 and all
// workers, and kavrelc (when it was built beside the benchmark) with all of
// them, beside tar with gzip -6 and with zstd -3 on the same folder,
// each run in a fresh process, in alternating rounds; the table gives the
// packed sizes, the best time of each and how far the rounds spread, and
// each run's peak memory. Every restored tree is compared with the folder,
// and every archive with the one-worker archive.
//
//   kavrel_bench --folder [--rounds R] [--copies N] [FOLDER]
//
// Without FOLDER it archives the Canterbury corpus N times over (default
// 10), each copy made unique by a line at the end of every file, so that
// no file is stored as a duplicate of another.
#pragma once

#include <string_view>
#include <vector>

// The first argument of the folder mode, and of the process that runs one
// road for it.
inline constexpr std::string_view foldermodeargument = "--folder";
inline constexpr std::string_view folderprobeargument = "--folder-probe";

// `arguments` follow foldermodeargument. Returns the exit status; throws
// when a run fails or restores something else than the folder.
int runfoldermode(const std::vector<std::string_view>& arguments);

// `arguments` follow folderprobeargument: "create" or "extract", the
// workers, the archive, then the folder to archive or to extract into.
int runfolderprobe(const std::vector<std::string_view>& arguments);
