#include "platform/heap.h"

#include <malloc.h>

void keepfreedheap() {
  constexpr int keptbytes = 4 << 20;
  constexpr int ownmappingbytes = 1 << 20;
  // A setting the allocator refuses leaves its own, which is sound too.
  (void)mallopt(M_TRIM_THRESHOLD, keptbytes);
  (void)mallopt(M_MMAP_THRESHOLD, ownmappingbytes);
}
