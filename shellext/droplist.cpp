// The drop list, its medium and the data object that offers one.
#include "shellext/droplist.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Only CF_HDROP in global memory is offered, with content aspect, no target device and lindex -1;
// any other request gets DV_E_FORMATETC. Each GetData hands out its own copy of the paths.
class pathlistdataobject final : public singleinterfaceobject<IDataObject, IID_IDataObject> {
 public:
  explicit pathlistdataobject(std::vector<std::string> paths) : paths_(std::move(paths)) {}

  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_POINTER;
    if (format->cfFormat != CF_HDROP || format->ptd != nullptr || format->dwAspect != DVASPECT_CONTENT ||
        format->lindex != -1 || (format->tymed & TYMED_HGLOBAL) == 0)
      return DV_E_FORMATETC;
    HDROP drop = new (std::nothrow) droplist;
    if (drop == nullptr) return E_OUTOFMEMORY;
    try {
      // The copy may throw. The drop is freed before returning.
      drop->paths = paths_;
    } catch (const std::bad_alloc&) {
      delete drop;
      return E_OUTOFMEMORY;
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = drop;
    // With no release object, ReleaseStgMedium deletes the droplist.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

unsigned DragQueryFileA(HDROP drop, unsigned index, char* buffer, unsigned size) {
  if (drop == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<unsigned>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::string& path = drop->paths[index];
  if (buffer == nullptr) return static_cast<unsigned>(path.size());
  if (size == 0) return 0;
  // Path "a/b.kvz" with a size of 4 copies "a/b" and returns 3.
  std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  return static_cast<unsigned>(copied);
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  // A release object takes precedence. Otherwise a global-memory medium owns its droplist.
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    delete medium->hGlobal;
  }
  *medium = STGMEDIUM{};
}

IDataObject* createpathlistdataobject(std::vector<std::string> paths) {
  return new pathlistdataobject(std::move(paths));
}
