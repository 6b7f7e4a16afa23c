#include "archive/runfiles.h"

#include "archive/workcrew.h"
#include "platform/workfiles.h"

bool isrunfilename(std::string_view name) {
  return name == "$atom.tmp" || name == "$atom.hdf" || isworkfilename(name, workprefix, datasuffix) ||
         isworkfilename(name, workprefix, placedsuffix) || isworkfilename(name, stagingprefix, "");
}

std::vector<std::string> runfilesnow() { return workfilesnow(); }

void removerunfiles() {
  // A worker may be writing a staging file or reading an input: none is by
  // the time the files go and the process ends.
  workcrew::haltall();
  removeworkfiles();
}
