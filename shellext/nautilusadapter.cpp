// The GNOME Files adapter: a menu provider that plays the shell for
// shkvrext. For each selection it makes an object through the library's
// exported class factory, hands it the selected paths, lets it fill a menu,
// turns that menu into the file manager's items and releases the object.
// An item keeps only the paths and its command: picking it makes an object
// for them again and runs the command, so no object outlives the call that
// made it, however long the file manager keeps its items (GNOME Files 43
// keeps a submenu's for good). It knows shkvrext only through its exports
// and the two shell interfaces.
#include <glib-object.h>
#include <gio/gio.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "shellext/droplist.h"
#include "shellext/shellinterfaces.h"
#include "shellext/shkvrextresources.h"

#define KAVREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* libraryname = "shkvrext.so";
constexpr unsigned lastcommandid = 0x7FFF;
constexpr int showwindow = 5;

using getclassobjectfunction = HRESULT (*)(REFCLSID, REFIID, void**);
using canunloadnowfunction = HRESULT (*)();

struct shkvrextlibrary {
  void* handle = nullptr;
  getclassobjectfunction getclassobject = nullptr;
  canunloadnowfunction canunloadnow = nullptr;
};

shkvrextlibrary shkvrext;
GType providertype = 0;

// shkvrext beside this adapter when it is there, so a build tree works as it
// stands; else where it is installed.
std::string shkvrextpath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&shkvrextpath), &info) != 0 && info.dli_fname != nullptr) {
    std::string adapter = info.dli_fname;
    std::size_t separator = adapter.rfind('/');
    if (separator != std::string::npos) {
      std::string beside = adapter.substr(0, separator + 1) + libraryname;
      if (g_file_test(beside.c_str(), G_FILE_TEST_IS_REGULAR)) return beside;
    }
  }
  return KAVREL_SHKVREXT_INSTALLED;
}

// Loads shkvrext on first use; a failure is told once, not on every selection.
void loadshkvrext() {
  static bool toldfailure = false;
  if (shkvrext.handle != nullptr) return;
  void* handle = dlopen(shkvrextpath().c_str(), RTLD_NOW | RTLD_LOCAL);
  getclassobjectfunction getclassobject = nullptr;
  canunloadnowfunction canunloadnow = nullptr;
  if (handle != nullptr) {
    getclassobject = reinterpret_cast<getclassobjectfunction>(dlsym(handle, "DllGetClassObject"));
    canunloadnow = reinterpret_cast<canunloadnowfunction>(dlsym(handle, "DllCanUnloadNow"));
  }
  if (getclassobject == nullptr || canunloadnow == nullptr) {
    if (!toldfailure) g_warning("Kavrel: cannot load the context-menu extension %s", shkvrextpath().c_str());
    toldfailure = true;
    if (handle != nullptr) dlclose(handle);
    return;
  }
  shkvrext = {handle, getclassobject, canunloadnow};
}

void unloadshkvrext() {
  if (shkvrext.handle == nullptr || shkvrext.canunloadnow() != S_OK) return;
  dlclose(shkvrext.handle);
  shkvrext = {};
}

struct releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename interface>
using comptr = std::unique_ptr<interface, releaser>;

struct menudestroyer {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};

// A new object of the class, initialised with `paths`; null when any step fails.
comptr<IContextMenu> createcontextmenu(const std::vector<std::string>& paths) {
  if (shkvrext.handle == nullptr) return nullptr;
  void* object = nullptr;
  if (FAILED(shkvrext.getclassobject(CLSID_Kavrel, IID_IClassFactory, &object))) return nullptr;
  comptr<IClassFactory> factory(static_cast<IClassFactory*>(object));
  if (FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, &object))) return nullptr;
  comptr<IShellExtInit> init(static_cast<IShellExtInit*>(object));
  comptr<IDataObject> data(createpathlistdataobject(paths));
  if (FAILED(init->Initialize(nullptr, data.get(), nullptr))) return nullptr;
  if (FAILED(init->QueryInterface(IID_IContextMenu, &object))) return nullptr;
  return comptr<IContextMenu>(static_cast<IContextMenu*>(object));
}

// The file manager reads "_" as a mnemonic mark and wants UTF-8.
std::string menulabel(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string label;
  for (const gchar* c = valid; *c != '\0'; ++c) {
    if (*c == '_') label.push_back('_');
    label.push_back(*c);
  }
  g_free(valid);
  return label;
}

// The object's menu for `paths`, as QueryContextMenu fills it; null when a
// step fails.
std::unique_ptr<menu, menudestroyer> querymenu(IContextMenu* contextmenu) {
  std::unique_ptr<menu, menudestroyer> built(CreatePopupMenu());
  if (built == nullptr || FAILED(contextmenu->QueryContextMenu(built.get(), 0, 0, lastcommandid, CMF_NORMAL)))
    return nullptr;
  return built;
}

// Tells the user through the desktop's notifications (and the file
// manager's log) why a command started nothing.
void telluser(const std::string& summary, const std::string& body) {
  g_warning("Kavrel: %s: %s", summary.c_str(), body.c_str());
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The call keeps the connection until it is answered; the answer is not needed.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", "Kavrel", 0u, "kavrel", summary.c_str(), body.c_str(),
                                       &actions, &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         [](GObject* source, GAsyncResult* result, gpointer) {
                           GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                           if (answer != nullptr) g_variant_unref(answer);
                         },
                         nullptr);
  g_object_unref(bus);
}

std::string helptext(IContextMenu* contextmenu, unsigned id) {
  char text[512] = {};
  if (FAILED(contextmenu->GetCommandString(id, GCS_HELPTEXTA, nullptr, text, sizeof text))) return {};
  gchar* valid = g_utf8_make_valid(text, -1);
  std::string tip = valid;
  g_free(valid);
  return tip;
}

using selection = std::shared_ptr<const std::vector<std::string>>;

// What an item needs to run its command: the selection and the id.
struct commandbinding {
  selection paths;
  unsigned id;
};

void activatecommand(NautilusMenuItem*, gpointer data) {
  try {
    const auto* binding = static_cast<const commandbinding*>(data);
    loadshkvrext();
    comptr<IContextMenu> contextmenu = createcontextmenu(*binding->paths);
    if (contextmenu == nullptr || querymenu(contextmenu.get()) == nullptr) return;
    CMINVOKECOMMANDINFO info;
    info.lpVerb = commandverb(binding->id);
    info.nShow = showwindow;
    if (contextmenu->InvokeCommand(&info) == E_BADLENGTH)
      telluser("Nothing was started",
               "The " + std::to_string(binding->paths->size()) +
                   " selected items make a command line longer than the system passes to a program. "
                   "Select fewer items, or a folder that holds them.");
  } catch (...) {
  }
}

void releasebinding(gpointer data, GClosure*) { delete static_cast<commandbinding*>(data); }

NautilusMenuItem* commanditem(IContextMenu* contextmenu, const selection& paths, const menuitem& command) {
  std::string name = "Kavrel::" + std::to_string(command.id);
  NautilusMenuItem* item = nautilus_menu_item_new(name.c_str(), menulabel(command.text).c_str(),
                                                  helptext(contextmenu, command.id).c_str(), nullptr);
  g_signal_connect_data(item, "activate", G_CALLBACK(activatecommand), new commandbinding{paths, command.id},
                        releasebinding, GConnectFlags(0));
  return item;
}

// Gives `item` to `menu`, which then holds the only reference we made:
// the call may take a reference of its own or ours, so it is looked at.
void appenditem(NautilusMenu* menu, NautilusMenuItem* item) {
  gint before = g_atomic_int_get(&G_OBJECT(item)->ref_count);
  nautilus_menu_append_item(menu, item);
  if (g_atomic_int_get(&G_OBJECT(item)->ref_count) > before) g_object_unref(item);
}

void setsubmenu(NautilusMenuItem* item, NautilusMenu* submenu) {
  gint before = g_atomic_int_get(&G_OBJECT(submenu)->ref_count);
  nautilus_menu_item_set_submenu(item, submenu);
  if (g_atomic_int_get(&G_OBJECT(submenu)->ref_count) > before) g_object_unref(submenu);
}

// Whether a menu drops its items when it goes. One that does not (as in
// GNOME Files 43) would keep every item of a submenu for the rest of the
// session.
bool menureleasesitems() {
  static const bool releases = [] {
    NautilusMenu* menu = nautilus_menu_new();
    NautilusMenuItem* item = nautilus_menu_item_new("Kavrel::probe", "probe", nullptr, nullptr);
    gpointer alive = item;
    g_object_add_weak_pointer(G_OBJECT(item), &alive);
    appenditem(menu, item);
    g_object_unref(menu);
    if (alive == nullptr) return true;
    g_object_remove_weak_pointer(G_OBJECT(item), &alive);
    g_object_unref(item);
    return false;
  }();
  return releases;
}

// Drops, as its menu goes, the references the menu holds and would keep.
void releaseforgottenitems(gpointer items, GObject*) {
  g_list_free_full(static_cast<GList*>(items), g_object_unref);
}

// The file manager's items for the string and pop-up items of `menu`, in
// order; separators and bitmaps have no place in its extension section.
GList* itemsofmenu(IContextMenu* contextmenu, const selection& paths, HMENU menu) {
  GList* items = nullptr;
  for (std::size_t position = 0; position < menu->items.size(); ++position) {
    const menuitem& entry = menu->items[position];
    if (entry.kind == menuitemkind::string) {
      items = g_list_append(items, commanditem(contextmenu, paths, entry));
    } else if (entry.kind == menuitemkind::popup) {
      std::string name = "Kavrel::menu-" + std::to_string(position);
      NautilusMenuItem* item = nautilus_menu_item_new(name.c_str(), menulabel(entry.text).c_str(), nullptr, nullptr);
      NautilusMenu* submenu = nautilus_menu_new();
      GList* children = itemsofmenu(contextmenu, paths, entry.submenu);
      for (GList* child = children; child != nullptr; child = child->next)
        appenditem(submenu, NAUTILUS_MENU_ITEM(child->data));
      if (menureleasesitems()) g_list_free(children);
      else g_object_weak_ref(G_OBJECT(submenu), releaseforgottenitems, children);
      setsubmenu(item, submenu);
      items = g_list_append(items, item);
    }
  }
  return items;
}

// Called on every selection change, so it only builds strings: the paths
// come from each file's location, never from the file manager's lookups.
GList* getfileitems(NautilusMenuProvider*, GList* files) {
  if (files == nullptr) return nullptr;
  try {
    std::vector<std::string> paths;
    for (GList* file = files; file != nullptr; file = file->next) {
      GFile* location = nautilus_file_info_get_location(NAUTILUS_FILE_INFO(file->data));
      gchar* path = location != nullptr ? g_file_get_path(location) : nullptr;
      if (location != nullptr) g_object_unref(location);
      if (path == nullptr) return nullptr;  // the dialog program works on local files only
      paths.emplace_back(path);
      g_free(path);
    }
    loadshkvrext();
    comptr<IContextMenu> contextmenu = createcontextmenu(paths);
    if (contextmenu == nullptr) return nullptr;
    std::unique_ptr<menu, menudestroyer> built = querymenu(contextmenu.get());
    if (built == nullptr) return nullptr;
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(paths));
    return itemsofmenu(contextmenu.get(), shared, built.get());
  } catch (...) {
    return nullptr;
  }
}

GList* getbackgrounditems(NautilusMenuProvider*, NautilusFileInfo*) { return nullptr; }

void initmenuprovider(gpointer interface, gpointer) {
  auto* provider = static_cast<NautilusMenuProviderInterface*>(interface);
  provider->get_file_items = getfileitems;
  provider->get_background_items = getbackgrounditems;
}

struct KavrelMenuProvider {
  GObject parent;
};
struct KavrelMenuProviderClass {
  GObjectClass parent;
};

// A dynamic type with a dynamic interface: the file manager drops its use of
// this module once the provider exists, and the provider's class keeps the
// module in use from then on.
void registerprovider(GTypeModule* module) {
  static const GTypeInfo typeinfo = {
      sizeof(KavrelMenuProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
      sizeof(KavrelMenuProvider),      0,       nullptr, nullptr};
  static const GInterfaceInfo menuprovider = {initmenuprovider, nullptr, nullptr};
  providertype = g_type_module_register_type(module, G_TYPE_OBJECT, "KavrelMenuProvider", &typeinfo, GTypeFlags(0));
  g_type_module_add_interface(module, providertype, NAUTILUS_TYPE_MENU_PROVIDER, &menuprovider);
}

}  // namespace

KAVREL_EXPORT void nautilus_module_initialize(GTypeModule* module) { registerprovider(module); }

KAVREL_EXPORT void nautilus_module_shutdown() { unloadshkvrext(); }

KAVREL_EXPORT void nautilus_module_list_types(const GType** types, int* count) {
  *types = &providertype;
  *count = 1;
}
