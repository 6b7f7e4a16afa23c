// The benchmark's folder mode: the whole program on one folder, in the
// race of bench/programrace.h, its table printed.
//
//   kavrel_bench --folder [--rounds R] [--xz-rounds X] [--copies N] [FOLDER]
//
// R rounds (default 3), tar with xz X of them (default 1; 0 leaves it out).
// Without FOLDER it archives the Canterbury corpus N times over (default
// 10), each copy made unique by a line at the end of every file, so that
// no file is stored as a duplicate of another.
#pragma once

#include <string_view>
#include <vector>

inline constexpr std::string_view foldermodeargument = "--folder";

// `arguments` follow foldermodeargument. Returns the exit status; throws
// when a run fails or restores something else than the folder.
int runfoldermode(const std::vector<std::string_view>& arguments);
