// Loading resources from a module's instance.
#include "shellext/moduleresources.h"

// A null instance, an instance without resources or an id absent from its bitmap list gives null;
// otherwise the first bitmap listed with that id.
HBITMAP LoadBitmapA(HINSTANCE instance, unsigned id) {
  if (instance == nullptr || instance->resources == nullptr) return nullptr;
  const bitmapresource* found = findresource(instance->resources->bitmaps, id);
  return found == nullptr ? nullptr : createbitmap(found->image);
}
