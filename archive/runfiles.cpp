/*
 * Recognizes a run's own file names; listing and removing those files is left to the platform's
 * work-file functions.
 */
#include "archive/runfiles.h"

#include "platform/workfiles.h"

bool isrunfilename(std::string_view name) {
  // The two fixed names must match exactly; staging files are matched by prefix with an empty
  // suffix.
  return name == "$atom.tmp" || name == "$atom.hdf" || isworkfilename(name, workprefix, datasuffix) ||
         isworkfilename(name, workprefix, placedsuffix) || isworkfilename(name, workprefix, spillsuffix) ||
         isworkfilename(name, stagingprefix, "");
}

std::vector<std::string> runfilesnow() { return workfilesnow(); }

void removerunfiles() { removeworkfiles(); }
