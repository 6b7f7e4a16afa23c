// The shell's side of the tests: shkvrext loaded as a shell loads it and
// reached only through its four exports, a stand-in dialog program that
// records how it was started, and a readable form of a menu.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shellext/droplist.h"
#include "shellext/shellinterfaces.h"
#include "shellext/shkvrextresources.h"
#include "support/tempfolder.h"

struct releaser {
  void operator()(IUnknown* object) const {
    if (object != nullptr) object->Release();
  }
};
template <typename interface>
using comptr = std::unique_ptr<interface, releaser>;

struct menudestroyer {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using menuptr = std::unique_ptr<menu, menudestroyer>;

class shkvrextlibrary {
 public:
  shkvrextlibrary() {
    handle_ = dlopen(KAVREL_SHKVREXT, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      ADD_FAILURE() << dlerror();
      return;
    }
    canunloadnow_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllCanUnloadNow"));
    getclassobject_ = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle_, "DllGetClassObject"));
    registerserver_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllRegisterServer"));
    unregisterserver_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllUnregisterServer"));
    if (!canunloadnow_ || !getclassobject_ || !registerserver_ || !unregisterserver_)
      ADD_FAILURE() << "exports missing";
  }
  // A shell unloads the library only when it says it may.
  ~shkvrextlibrary() {
    if (handle_ == nullptr) return;
    EXPECT_EQ(canunloadnow_(), S_OK) << "unloaded with objects or locks alive";
    dlclose(handle_);
  }
  shkvrextlibrary(const shkvrextlibrary&) = delete;
  shkvrextlibrary& operator=(const shkvrextlibrary&) = delete;

  HRESULT DllCanUnloadNow() const { return canunloadnow_(); }
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
    return getclassobject_(clsid, riid, object);
  }
  HRESULT DllRegisterServer() const { return registerserver_(); }
  HRESULT DllUnregisterServer() const { return unregisterserver_(); }

  comptr<IClassFactory> factory() const {
    void* object = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_Kavrel, IID_IClassFactory, &object), S_OK);
    return comptr<IClassFactory>(static_cast<IClassFactory*>(object));
  }

  // A new object, handed `paths` through Initialize, as its context menu.
  comptr<IContextMenu> contextmenu(const std::vector<std::string>& paths) const {
    void* object = nullptr;
    comptr<IClassFactory> classes = factory();
    if (classes == nullptr || classes->CreateInstance(nullptr, IID_IShellExtInit, &object) != S_OK) return nullptr;
    comptr<IShellExtInit> init(static_cast<IShellExtInit*>(object));
    comptr<IDataObject> data(createpathlistdataobject(paths));
    EXPECT_EQ(init->Initialize(nullptr, data.get(), nullptr), S_OK);
    EXPECT_EQ(init->QueryInterface(IID_IContextMenu, &object), S_OK);
    return comptr<IContextMenu>(static_cast<IContextMenu*>(object));
  }

 private:
  void* handle_ = nullptr;
  HRESULT (*canunloadnow_)() = nullptr;
  HRESULT (*getclassobject_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT (*registerserver_)() = nullptr;
  HRESULT (*unregisterserver_)() = nullptr;
};

// A stand-in "kavrel", alone on the program search path, so that a kavrel
// installed on the machine is never found instead. Each start leaves one
// record: its arguments after argument 0.
class standinprogram {
 public:
  standinprogram() : oldpath_(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
    std::string records = folder_ / "records";
    std::filesystem::create_directories(records);
    folder_.write("bin/kavrel", "#!/bin/sh\n"
                                "PATH=/usr/bin:/bin\n"
                                "printf '%s\\0' \"$#\" \"$@\" > '" + records + "/.part.'$$ && "
                                "mv '" + records + "/.part.'$$ '" + records + "/start.'$$\n");
    std::filesystem::permissions(folder_ / "bin/kavrel", std::filesystem::perms::owner_all);
    setenv("PATH", (folder_ / "bin").c_str(), 1);
  }
  ~standinprogram() { setenv("PATH", oldpath_.c_str(), 1); }

  // Forgets the starts so far.
  void clear() {
    for (const std::filesystem::path& file : recordfiles()) std::filesystem::remove(file);
  }

  // Takes the program off the search path.
  void remove() { std::filesystem::remove(folder_ / "bin/kavrel"); }

  // The argument lists of the starts so far, once there are `count` of them
  // (or after 20 seconds); then a moment more, so that a start too many shows.
  std::vector<std::vector<std::string>> starts(std::size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recordfiles().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::vector<std::string>> starts;
    for (const std::filesystem::path& file : recordfiles()) {
      std::string record = tempfolder::readfile(file);
      std::vector<std::string> fields;
      for (std::size_t at = 0; at < record.size();) {
        std::size_t end = record.find('\0', at);
        fields.push_back(record.substr(at, end - at));
        at = end + 1;
      }
      EXPECT_FALSE(fields.empty());
      if (fields.empty()) continue;
      EXPECT_EQ(std::to_string(fields.size() - 1), fields[0]);
      starts.emplace_back(fields.begin() + 1, fields.end());
    }
    return starts;
  }

 private:
  std::vector<std::filesystem::path> recordfiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "records"))
      if (entry.path().filename().string().starts_with("start.")) files.push_back(entry.path());
    return files;
  }

  tempfolder folder_;
  std::string oldpath_;
};

// True when the process has no child, running or unreaped.
inline bool nochildleft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// The menu as one line: "-" a separator, "id:text" a command, "text[...]" a
// pop-up with its items; "*" after an item that shows a picture.
inline std::string describemenu(HMENU menu) {
  std::string text;
  for (const menuitem& item : menu->items) {
    if (!text.empty()) text += "|";
    if (item.kind == menuitemkind::separator) text += "-";
    if (item.kind == menuitemkind::string) text += std::to_string(item.id) + ":" + item.text;
    if (item.kind == menuitemkind::popup) text += item.text + "[" + describemenu(item.submenu) + "]";
    if (item.unchecked != nullptr) text += "*";
    if (item.checked != nullptr) text += "(checked picture)";
  }
  return text;
}

inline HRESULT invoke(IContextMenu* contextmenu, unsigned id) {
  CMINVOKECOMMANDINFO info;
  info.lpVerb = commandverb(id);
  return contextmenu->InvokeCommand(&info);
}
