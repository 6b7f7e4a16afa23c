// The drop list: the selection a shell hands to an extension, as global
// memory inside a data object, and the call that reads it.
#pragma once

#include <string>
#include <vector>

#include "shellext/com.h"

struct droplist {
  std::vector<std::string> paths;
};

// With `index` 0xFFFFFFFF: the number of paths. With no buffer: the length of
// path `index` without its terminator. Otherwise copies path `index` into
// `buffer`, cut to `size` - 1 characters and terminated, and returns the
// characters copied. 0 for an index past the end or an empty buffer.
unsigned DragQueryFileA(HDROP drop, unsigned index, char* buffer, unsigned size);

// A data object that offers `paths` as a drop list, with one reference.
IDataObject* createpathlistdataobject(std::vector<std::string> paths);
