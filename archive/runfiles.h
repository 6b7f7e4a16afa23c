// The files a run makes for itself: work files beside the archive (its data
// section, what its workers coded ahead of their turn, and the archive,
// data file or XML header before it takes its name) and an extraction's
// staging file beside its target (or in a folder above it). Each is made
// under a name of its own, or (a staging file, where the file system can)
// with none until it is placed, never over an existing file, and a run that
// fails removes exactly these. A host that ends the process in the middle of a run
// (the dialog program's Cancel) halts the road's crew (roadrun::halt), then
// removes them through removerunfiles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view workprefix = "$atom-";
inline constexpr std::string_view datasuffix = ".tmp";    // a binary archive's data section
inline constexpr std::string_view placedsuffix = ".new";  // a file before it takes its name
inline constexpr std::string_view spillsuffix = ".part";  // what a worker coded ahead of its turn
inline constexpr std::string_view stagingprefix = ".kavrel-";

// True for the name of a run's own file: a work file, a staging file, or
// "$atom.tmp" or "$atom.hdf", the fixed names under which other writers of
// the format leave their work files. The create road never archives such a
// file.
bool isrunfilename(std::string_view name);

// The files that the runs in progress have made and not yet put in place.
std::vector<std::string> runfilesnow();
// Removes those files; files that existed before the runs are not touched.
// For a host that ends the process right after, once it has halted the
// crew of the road in hand.
void removerunfiles();
