// shkvrext's module: its exports, class factory, objects, lock count, and
// the registration it writes into the store.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "shellext/registrystore.h"
#include "shellhost.h"

namespace {

// The names a shared library defines for others, read from its dynamic
// symbol table.
std::set<std::string> exportednames(const std::string& file) {
  // The whole file is loaded and read as a 64-bit ELF image.
  std::string image = tempfolder::readfile(file);
  std::set<std::string> names;
  // A file shorter than an ELF header yields no names rather than a read past its end.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  auto header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  // The section header table sits e_shoff bytes into the image and holds e_shnum entries.
  auto sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    // Only the dynamic symbol table lists what the dynamic linker binds to, so other sections are
    // skipped.
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // The dynamic symbol table's sh_link is the index of the section holding its name strings.
    const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
    auto symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    for (std::size_t s = 0; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
      unsigned binding = ELF64_ST_BIND(symbols[s].st_info);
      // A symbol counts as exported when it is defined here (SHN_UNDEF marks imports) and has
      // global or weak binding; local symbols are left out.
      if (symbols[s].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
        names.insert(strings + symbols[s].st_name);
    }
  }
  return names;
}

// Any extra defined global or weak symbol, or a missing one of the four, fails the comparison.
TEST(Module, ExportsExactlyTheFourServerFunctions) {
  EXPECT_EQ(exportednames(KAVREL_SHKVREXT), (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                                                  "DllRegisterServer", "DllUnregisterServer"}));
}

TEST(Module, ServesTheClassFactoryOfItsOneClassOnly) {
  shkvrextlibrary library;
  // A non-null preset proves that a failed call clears the out pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(library.DllGetClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // The type library's id is not a class, so it is refused like any unknown id.
  EXPECT_EQ(library.DllGetClassObject(LIBID_SHKVREXTLib, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  // The class object refuses IContextMenu but answers IUnknown, from which QueryInterface reaches
  // the factory.
  EXPECT_EQ(library.DllGetClassObject(CLSID_Kavrel, IID_IContextMenu, &object), E_NOINTERFACE);
  EXPECT_EQ(library.DllGetClassObject(CLSID_Kavrel, IID_IUnknown, &object), S_OK);
  comptr<IUnknown> unknown(static_cast<IUnknown*>(object));
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &object), S_OK);
  comptr<IClassFactory> factory(static_cast<IClassFactory*>(object));
  // The factory cannot make another factory: E_NOINTERFACE, and the out pointer is cleared.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

TEST(Module, ObjectsAnswerForExactlyTheTwoInterfaces) {
  shkvrextlibrary library;
  void* object = nullptr;
  ASSERT_EQ(library.factory()->CreateInstance(nullptr, IID_IContextMenu, &object), S_OK);
  comptr<IContextMenu> contextmenu(static_cast<IContextMenu*>(object));
  ASSERT_EQ(contextmenu->QueryInterface(IID_IShellExtInit, &object), S_OK);
  comptr<IShellExtInit> init(static_cast<IShellExtInit*>(object));
  // One identity: the unknown of either interface is the same object.
  void* fromcontextmenu = nullptr;
  void* frominit = nullptr;
  ASSERT_EQ(contextmenu->QueryInterface(IID_IUnknown, &fromcontextmenu), S_OK);
  ASSERT_EQ(init->QueryInterface(IID_IUnknown, &frominit), S_OK);
  // The IUnknown pointers from both interfaces must be equal, which is COM's identity rule.
  EXPECT_EQ(fromcontextmenu, frominit);
  // Each QueryInterface added a reference; releasing them lets the object go when the comptrs do.
  static_cast<IUnknown*>(fromcontextmenu)->Release();
  static_cast<IUnknown*>(frominit)->Release();
  // Even the class id used as an interface id is refused, and each refusal clears the out pointer.
  for (const IID& other : {IID_IClassFactory, IID_IDataObject, CLSID_Kavrel}) {
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(init->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  // A null out pointer gives E_POINTER.
  EXPECT_EQ(init->QueryInterface(IID_IContextMenu, nullptr), E_POINTER);
}

// An object that aggregates the class: it counts its own references and
// hands out the inner object's interfaces.
class outerobject final : public IUnknown {
 public:
  // Answers IUnknown itself and hands every other request to the inner object, as an aggregating
  // object must.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, object);
  }
  ULONG AddRef() override { return ++references; }
  // Only counts; the object lives on the stack, so nothing is freed at zero.
  ULONG Release() override { return --references; }

  ULONG references = 1;
  IUnknown* inner = nullptr;
};

TEST(Module, AggregationHandsTheOuterObjectTheInnerUnknownOnly) {
  shkvrextlibrary library;
  comptr<IClassFactory> factory = library.factory();
  outerobject outer;
  void* object = reinterpret_cast<void*>(1);
  // With an outer object, any interface but IUnknown fails with CLASS_E_NOAGGREGATION and a null
  // out pointer.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IShellExtInit, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IContextMenu, &object), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), S_OK);
  outer.inner = static_cast<IUnknown*>(object);
  // Creating the inner object added no reference to the outer one.
  EXPECT_EQ(outer.references, 1u);

  // The inner interfaces count and query through the outer object.
  ASSERT_EQ(outer.QueryInterface(IID_IContextMenu, &object), S_OK);
  auto* contextmenu = static_cast<IContextMenu*>(object);
  // The request goes through the inner IUnknown, and the returned interface's AddRef is forwarded
  // to the outer object: 1 becomes 2.
  EXPECT_EQ(outer.references, 2u);
  void* unknown = nullptr;
  EXPECT_EQ(contextmenu->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, &outer);
  // IUnknown asked of an inner interface is the outer object, counted there: 3.
  EXPECT_EQ(outer.references, 3u);
  outer.Release();
  contextmenu->Release();
  // Both releases reach the outer count: 3 minus 2 is 1.
  EXPECT_EQ(outer.references, 1u);
  // The inner object and the factory still hold the module.
  EXPECT_EQ(library.DllCanUnloadNow(), S_FALSE);
  outer.inner->Release();
  factory.reset();
  EXPECT_EQ(library.DllCanUnloadNow(), S_OK);
}

TEST(Module, CanUnloadOnlyWithNoObjectFactoryOrLockLeft) {
  shkvrextlibrary library;
  EXPECT_EQ(library.DllCanUnloadNow(), S_OK);
  comptr<IClassFactory> factory = library.factory();
  // A live factory alone keeps the module loaded.
  EXPECT_EQ(library.DllCanUnloadNow(), S_FALSE);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &first), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, &second), S_OK);
  // LockServer(1) adds a lock that outlives the factory and both objects.
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory.reset();
  static_cast<IUnknown*>(first)->Release();
  EXPECT_EQ(library.DllCanUnloadNow(), S_FALSE);
  static_cast<IUnknown*>(second)->Release();
  EXPECT_EQ(library.DllCanUnloadNow(), S_FALSE);  // the server lock

  factory = library.factory();
  // The lock is not tied to the factory that took it: a new factory's LockServer(0) drops it.
  EXPECT_EQ(factory->LockServer(0), S_OK);
  factory.reset();
  EXPECT_EQ(library.DllCanUnloadNow(), S_OK);
}

// Registration against a store in a configuration folder of the test's own.
class Registration : public ::testing::Test {
 protected:
  // Points XDG_CONFIG_HOME at the fixture's own temporary folder so registration writes there,
  // keeping any earlier value to restore afterwards.
  Registration() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) oldconfig_ = old;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  ~Registration() override {
    // An earlier value that was unset, or set but empty, ends up unset.
    if (oldconfig_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", oldconfig_.c_str(), 1);
  }

  std::string storefile() const { return config_ / "kavrel/registry"; }

  // Every key of the store's classes root as "path" and every value as
  // "path = name: value", the default value's name being "@".
  std::vector<std::string> contents() const {
    registrykey root;
    EXPECT_TRUE(loadregistry(storefile(), root));
    std::vector<std::string> lines;
    walk(root, "", lines);
    return lines;
  }

  // Depth first: a key's line, then its values, then its subkeys, with subkey paths joined by
  // backslashes. The root's empty path is not listed.
  static void walk(const registrykey& key, const std::string& path, std::vector<std::string>& lines) {
    if (!path.empty()) lines.push_back(path);
    for (const auto& [name, value] : key.values)
      lines.push_back(path + " = " + (name.empty() ? "@" : name) + ": " + value);
    for (const auto& [name, subkey] : key.subkeys) walk(subkey, path.empty() ? name : path + "\\" + name, lines);
  }

  tempfolder config_;
  shkvrextlibrary library_;

 private:
  std::string oldconfig_;
};

const char* const classkey = "HKEY_CLASSES_ROOT\\CLSID\\{6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}";
const char* const typelibkey = "HKEY_CLASSES_ROOT\\TypeLib\\{0B8E5D21-7C44-4A9E-B613-52F0C8D7E194}";

std::vector<std::string> registered(const std::string& module) {
  // HELPDIR is the module path up to its last '/': "/opt/lib/x.so" gives "/opt/lib".
  std::string folder = module.substr(0, module.rfind('/'));
  std::vector<std::string> lines = {
      "HKEY_CLASSES_ROOT",
      "HKEY_CLASSES_ROOT\\AllFilesystemObjects",
      "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex",
      "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers",
      "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Kavrel Class",
      "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Kavrel Class = @: "
      "{6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}",
      "HKEY_CLASSES_ROOT\\CLSID",
      classkey,
      std::string(classkey) + " = @: Kavrel Class",
      std::string(classkey) + "\\InprocServer32",
      std::string(classkey) + "\\InprocServer32 = @: " + module,
      std::string(classkey) + "\\InprocServer32 = ThreadingModel: Apartment",
      std::string(classkey) + "\\ProgID",
      std::string(classkey) + "\\ProgID = @: Shkvrext.Kavrel.1",
      std::string(classkey) + "\\TypeLib",
      std::string(classkey) + "\\TypeLib = @: {0B8E5D21-7C44-4A9E-B613-52F0C8D7E194}",
      std::string(classkey) + "\\VersionIndependentProgID",
      std::string(classkey) + "\\VersionIndependentProgID = @: Shkvrext.Kavrel",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel = @: Kavrel Class",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\CLSID",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\CLSID = @: {6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\CurVer",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\CurVer = @: Shkvrext.Kavrel.1",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel.1",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel.1 = @: Kavrel Class",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel.1\\CLSID",
      "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel.1\\CLSID = @: {6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}",
      "HKEY_CLASSES_ROOT\\TypeLib",
      typelibkey,
      std::string(typelibkey) + "\\1.0",
      std::string(typelibkey) + "\\1.0 = @: shkvrext 1.0 Type Library",
      std::string(typelibkey) + "\\1.0\\409",
      std::string(typelibkey) + "\\1.0\\409\\linux64",
      std::string(typelibkey) + "\\1.0\\409\\linux64 = @: " + module,
      std::string(typelibkey) + "\\1.0\\FLAGS",
      std::string(typelibkey) + "\\1.0\\FLAGS = @: 0",
      std::string(typelibkey) + "\\1.0\\HELPDIR",
      std::string(typelibkey) + "\\1.0\\HELPDIR = @: " + folder,
  };
  return lines;
}

// Absolute and normalized, so it must equal what the library writes for InprocServer32 and the
// linux64 type library entry.
std::string modulefile() { return std::filesystem::absolute(KAVREL_SHKVREXT).lexically_normal().string(); }

TEST_F(Registration, WritesExactlyTheScriptsKeysAndTheTypeLibrary) {
  ASSERT_EQ(library_.DllRegisterServer(), S_OK);
  EXPECT_EQ(contents(), registered(modulefile()));
  // A second registration yields the same store: keys and values are not duplicated or appended.
  ASSERT_EQ(library_.DllRegisterServer(), S_OK);  // again: the same store
  EXPECT_EQ(contents(), registered(modulefile()));
}

TEST_F(Registration, RemovesWhatItWroteAndLeavesTheSharedKeys) {
  ASSERT_EQ(library_.DllRegisterServer(), S_OK);
  ASSERT_EQ(library_.DllUnregisterServer(), S_OK);
  // Only the parent keys that other handlers, classes and type libraries also use remain.
  EXPECT_EQ(contents(), (std::vector<std::string>{
                            "HKEY_CLASSES_ROOT",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers",
                            "HKEY_CLASSES_ROOT\\CLSID",
                            "HKEY_CLASSES_ROOT\\TypeLib",
                        }));
  ASSERT_EQ(library_.DllUnregisterServer(), S_OK);  // nothing left to remove is no failure
}

TEST_F(Registration, KeepsOtherProgramsKeysAndRemovesStaleOnesOfItsClass) {
  // Seeds the store with another handler, another class and an extra key under the ProgID;
  // registration writes none of these.
  registrykey root;
  registrykey& classes = createkey(root, "HKEY_CLASSES_ROOT");
  createkey(classes, "AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Other").values[""] = "{other}";
  createkey(classes, "CLSID\\{other}").values[""] = "Other Class";
  createkey(classes, "Shkvrext.Kavrel\\Extra").values["kept"] = "yes";
  // A stale key under the class goes on registration: its key is rewritten whole.
  createkey(classes, "CLSID\\{6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}\\Stale");
  ASSERT_TRUE(saveregistry(storefile(), root));

  ASSERT_EQ(library_.DllRegisterServer(), S_OK);
  std::vector<std::string> lines = contents();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(classkey) + "\\Stale"), 0);
  ASSERT_EQ(library_.DllUnregisterServer(), S_OK);
  // Unregistration removes only what registration wrote. The ProgID key survives because of its
  // Extra subkey, while its default value, CLSID and CurVer are gone.
  EXPECT_EQ(contents(), (std::vector<std::string>{
                            "HKEY_CLASSES_ROOT",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Other",
                            "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Other = @: {other}",
                            "HKEY_CLASSES_ROOT\\CLSID",
                            "HKEY_CLASSES_ROOT\\CLSID\\{other}",
                            "HKEY_CLASSES_ROOT\\CLSID\\{other} = @: Other Class",
                            "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel",
                            "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\Extra",
                            "HKEY_CLASSES_ROOT\\Shkvrext.Kavrel\\Extra = kept: yes",
                            "HKEY_CLASSES_ROOT\\TypeLib",
                        }));
}

// An unparsable store makes both calls return E_FAIL, and the file keeps its bytes.
TEST_F(Registration, LeavesAStoreItCannotReadAsItWas) {
  config_.write("kavrel/registry", "not a store\n");
  EXPECT_EQ(library_.DllRegisterServer(), E_FAIL);
  EXPECT_EQ(library_.DllUnregisterServer(), E_FAIL);
  EXPECT_EQ(config_.read("kavrel/registry"), "not a store\n");
}

TEST_F(Registration, UsesTheHomeConfigurationFolderWithoutXdgConfigHome) {
  // With XDG_CONFIG_HOME unset, the store goes to .config/kavrel/registry under HOME.
  unsetenv("XDG_CONFIG_HOME");
  const char* oldhome = std::getenv("HOME");
  std::string home = oldhome != nullptr ? oldhome : "";
  setenv("HOME", config_.path().c_str(), 1);
  EXPECT_EQ(library_.DllRegisterServer(), S_OK);
  // HOME is restored before the checks so that a failing assertion cannot leave it pointing at the
  // temporary folder.
  setenv("HOME", home.c_str(), 1);
  registrykey root;
  ASSERT_TRUE(loadregistry(config_ / ".config/kavrel/registry", root));
  EXPECT_NE(findkey(root, std::string(classkey).c_str()), nullptr);
}

}  // namespace
