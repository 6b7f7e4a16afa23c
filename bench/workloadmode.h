// The benchmark's workload mode: the whole program on the generated
// workloads (bench/workloads.h) and on folders named, each in the race of
// bench/programrace.h, and the engine's coders on one thread against
// zlib -6 (bench/coderratios.h); then every speed and memory target, met
// or not, with its figure.
//
//   kavrel_bench --workload [small|large|text|tiny|engine|FOLDER]...
//                [--rounds R] [--xz-rounds X] [--seconds S] [--large-files N]
//                [--large-mib M] [--text-mib M] [--tiny-files N]
//
// Without a name it runs the four workloads and the engine; a folder that
// bears a workload's name is named by a path ("./tiny"). Every program runs
// R rounds (default 3) on every folder, but tar with xz only X of them
// (default 1; 0 leaves it out). Each coding is timed for S seconds at the
// least (default 0.5). The large workload has N files (default 8) of M MiB
// (default 40), the text workload one file of M MiB (default 64), the tiny
// one N files (default 20000). Generated workloads and copies of the
// folders named lie in a work folder that is removed at the end.
#pragma once

#include <string_view>
#include <vector>

inline constexpr std::string_view workloadmodeargument = "--workload";

// `arguments` follow workloadmodeargument. Returns the exit status (0 also
// when a target is not met); throws when a run fails or restores something
// else than its folder.
int runworkloadmode(const std::vector<std::string_view>& arguments);
