// shkvrext's entry points: attach and detach on load and unload, the four
// exported server functions, the class factory and the registration entry.
#include "shellext/module.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>

#include "shellext/contextmenuextension.h"
#include "shellext/registrar.h"
#include "shellext/registrystore.h"
#include "shellext/shkvrextresources.h"

#define KAVREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct moduleobject {
  std::mutex guard;  // the module's own data: its instance
  moduleinstance instance;
  std::atomic<long> locks{0};
};

moduleobject module;

// Attach: the instance is the library's own file, found from one of its own
// addresses, whatever path it was loaded by.
void attachmodule() {
  Dl_info info{};
  std::lock_guard lock(module.guard);
  module.instance.resources = &shkvrextresources;
  if (dladdr(reinterpret_cast<void*>(&attachmodule), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    if (!error) module.instance.path = file.lexically_normal().string();
  }
}

void detachmodule() {
  std::lock_guard lock(module.guard);
  module.instance = moduleinstance{};
}

// Run when the library is loaded and unloaded: made after the module object
// and destroyed before it.
struct moduleentry {
  moduleentry() { attachmodule(); }
  ~moduleentry() { detachmodule(); }
} entry;

// The class object of the one class. It holds the module while a client
// holds it, so its code stays loaded under any pointer handed out.
class classfactory final : public singleinterfaceobject<IClassFactory, IID_IClassFactory> {
 public:
  classfactory() { lockmodule(); }
  ~classfactory() override { unlockmodule(); }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // An aggregating object must take the inner object's own unknown.
    if (outer != nullptr && !(riid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return ContextMenuExtension::create(outer, riid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) lockmodule();
    else unlockmodule();
    return S_OK;
  }
};

// Registers or removes the class: runs registry script 101 with the module's
// path for "%MODULE%", then the type library, and saves the store once.
HRESULT updateregistration(bool registering) {
  std::string storepath = registrystorepath();
  std::string modulepath;
  {
    std::lock_guard lock(module.guard);
    modulepath = module.instance.path;
  }
  const registryscriptresource* script = findresource(shkvrextresources.registryscripts, IDR_KAVREL);
  const typelibraryresource* library = findresource(shkvrextresources.typelibraries, IDR_TYPELIBRARY);
  if (storepath.empty() || modulepath.empty() || script == nullptr || library == nullptr) return E_FAIL;
  try {
    registrykey store;
    if (!loadregistry(storepath, store)) return E_FAIL;
    registrykey& classesroot = createkey(store, "HKEY_CLASSES_ROOT");
    if (registering) {
      registerscript(classesroot, script->rows, modulepath);
      registertypelibrary(classesroot, library->library, modulepath);
    } else {
      unregisterscript(classesroot, script->rows);
      unregistertypelibrary(classesroot, library->library);
    }
    return saveregistry(storepath, store) ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HINSTANCE moduleinstancehandle() { return &module.instance; }
void lockmodule() { ++module.locks; }
void unlockmodule() { --module.locks; }

KAVREL_EXPORT HRESULT DllCanUnloadNow() { return module.locks == 0 ? S_OK : S_FALSE; }

KAVREL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_Kavrel)) return CLASS_E_CLASSNOTAVAILABLE;
  classfactory* factory = new (std::nothrow) classfactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  HRESULT result = factory->QueryInterface(riid, object);
  factory->Release();
  return result;
}

KAVREL_EXPORT HRESULT DllRegisterServer() { return updateregistration(true); }
KAVREL_EXPORT HRESULT DllUnregisterServer() { return updateregistration(false); }
