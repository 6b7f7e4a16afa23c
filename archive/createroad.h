// The create road: names the archive, indexes the input files and folders
// into `filetable`, stores identical files once, chooses each file's method
// ("-SEL"), writes the data section and hands over to the header writer.
// It reports only through the engine host and can run many times in one
// process: every run starts from a cleared table and counters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "archive/roadresult.h"

// Runs one create run with the settings in `archiveoptions`. arguments[0] is
// the archive argument, the rest are inputs (relative paths are taken from
// the current folder). On `failed` no archive or temporary file of this run
// is left behind.
roadresult createarchive(std::span<const std::string> arguments);

// The name kept for a file named on the command line, given its resolved
// folder and bare name: below `base` the folders under it joined by '\' in
// front of the name ("sub\a.txt"); elsewhere the bare name.
std::string entryname(std::string_view filefolder, std::string_view name, std::string_view base);

// The stored form of an absolute folder: its part below the deepest folder
// it shares with `base`, between backslashes; "\" for `base` itself (and for
// a folder above it), "\sub\" for base/sub.
std::string relativepath(std::string_view path, std::string_view base);

// Indexes the files below an absolute folder, depth first in listing order,
// with the create-time type filter; sub-folders whose name begins with '.'
// are not searched. Result 0 when the folder was listed, 1 when it could not be.
int searchfolder(const std::string& folder);

// The "-SEL" policy for filetable entry `index`: by the class of its type and
// its size, normal coding, coding without probability, storing, or the
// options' own method.
void selectmethod(std::string_view filetype, std::uint32_t filesize, std::uint32_t index);
