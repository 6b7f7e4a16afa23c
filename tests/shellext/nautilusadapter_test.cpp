// The GNOME Files adapter, loaded as the file manager loads it: a type
// module opens the library, initialises it, lists its types, makes the
// provider and drops its use of the module; the provider is then asked for
// the items of selections made of file infos of the test's own class.
#include <glib-object.h>
#include <gio/gio.h>
#include <gmodule.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <gtest/gtest.h>

#include "shellhost.h"

namespace {

// The file manager's side of an extension module.
struct AdapterModule {
  GTypeModule parent;
  GModule* library;
  void (*initialize)(GTypeModule*);
  void (*shutdown)();
  void (*listtypes)(const GType**, int*);
};
struct AdapterModuleClass {
  GTypeModuleClass parent;
};

G_DEFINE_TYPE(AdapterModule, adapter_module, G_TYPE_TYPE_MODULE)

gboolean loadadapter(GTypeModule* typemodule) {
  auto* module = reinterpret_cast<AdapterModule*>(typemodule);
  module->library = g_module_open(KAVREL_NAUTILUS_ADAPTER, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (module->library == nullptr) {
    ADD_FAILURE() << g_module_error();
    return FALSE;
  }
  auto find = [&](const char* name, auto& function) {
    return g_module_symbol(module->library, name, reinterpret_cast<gpointer*>(&function));
  };
  if (!find("nautilus_module_initialize", module->initialize) || !find("nautilus_module_shutdown", module->shutdown) ||
      !find("nautilus_module_list_types", module->listtypes)) {
    ADD_FAILURE() << "adapter exports missing";
    g_module_close(module->library);
    return FALSE;
  }
  module->initialize(typemodule);
  return TRUE;
}

void unloadadapter(GTypeModule* typemodule) {
  auto* module = reinterpret_cast<AdapterModule*>(typemodule);
  module->shutdown();
  g_module_close(module->library);
  module->library = nullptr;
}

void adapter_module_class_init(AdapterModuleClass* moduleclass) {
  G_TYPE_MODULE_CLASS(moduleclass)->load = loadadapter;
  G_TYPE_MODULE_CLASS(moduleclass)->unload = unloadadapter;
}
void adapter_module_init(AdapterModule*) {}

// A file info that knows only its location: any other call on it fails the test.
struct TestFileInfo {
  GObject parent;
  GFile* location;
};
struct TestFileInfoClass {
  GObjectClass parent;
};

GFile* testfilelocation(NautilusFileInfo* info) {
  return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(info)->location));
}
void test_file_info_interface_init(NautilusFileInfoInterface* interface) {
  interface->get_location = testfilelocation;
}

G_DEFINE_TYPE_WITH_CODE(TestFileInfo, test_file_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(NAUTILUS_TYPE_FILE_INFO, test_file_info_interface_init))

void testfileinfofinalize(GObject* object) {
  g_object_unref(reinterpret_cast<TestFileInfo*>(object)->location);
  G_OBJECT_CLASS(test_file_info_parent_class)->finalize(object);
}
void test_file_info_class_init(TestFileInfoClass* infoclass) {
  G_OBJECT_CLASS(infoclass)->finalize = testfileinfofinalize;
}
void test_file_info_init(TestFileInfo*) {}

// The file manager makes one module per extension file, for the whole process.
AdapterModule* adaptermodule() {
  static AdapterModule* module = [] {
    auto* made = static_cast<AdapterModule*>(g_object_new(adapter_module_get_type(), nullptr));
    g_type_module_set_name(G_TYPE_MODULE(made), KAVREL_NAUTILUS_ADAPTER);
    return made;
  }();
  return module;
}

struct unreffer {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using provider = std::unique_ptr<NautilusMenuProvider, unreffer>;

provider makeprovider() {
  GTypeModule* module = G_TYPE_MODULE(adaptermodule());
  if (!g_type_module_use(module)) return nullptr;
  const GType* types = nullptr;
  int count = 0;
  adaptermodule()->listtypes(&types, &count);
  EXPECT_EQ(count, 1);
  provider made(count == 1 ? static_cast<NautilusMenuProvider*>(g_object_new(types[0], nullptr)) : nullptr);
  g_type_module_unuse(module);
  EXPECT_TRUE(made == nullptr || NAUTILUS_IS_MENU_PROVIDER(made.get()));
  return made;
}

// File infos of local paths, or of any location given as a URI with a scheme.
class selection {
 public:
  explicit selection(const std::vector<std::string>& places) {
    for (const std::string& place : places) {
      auto* info = static_cast<TestFileInfo*>(g_object_new(test_file_info_get_type(), nullptr));
      info->location = place.starts_with("/") ? g_file_new_for_path(place.c_str()) : g_file_new_for_uri(place.c_str());
      files_ = g_list_append(files_, info);
    }
  }
  ~selection() { g_list_free_full(files_, g_object_unref); }
  GList* files() const { return files_; }

 private:
  GList* files_ = nullptr;
};

struct menuitems {
  GList* list = nullptr;
  ~menuitems() { nautilus_menu_item_list_free(list); }
};

std::string property(NautilusMenuItem* item, const char* name) {
  gchar* value = nullptr;
  g_object_get(item, name, &value, nullptr);
  std::string text = value != nullptr ? value : "(none)";
  g_free(value);
  return text;
}

NautilusMenu* submenuof(NautilusMenuItem* item) {
  NautilusMenu* submenu = nullptr;
  g_object_get(item, "menu", &submenu, nullptr);
  return submenu;
}

// One line per item: name, label and tip; a submenu's items indented below it.
std::vector<std::string> describeitems(GList* items, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (GList* each = items; each != nullptr; each = each->next) {
    auto* item = NAUTILUS_MENU_ITEM(each->data);
    lines.push_back(indent + property(item, "name") + " | " + property(item, "label") + " | " + property(item, "tip") +
                    (property(item, "icon") == "(none)" ? "" : " | icon"));
    if (NautilusMenu* submenu = submenuof(item)) {
      GList* children = nautilus_menu_get_items(submenu);
      for (const std::string& line : describeitems(children, indent + "  ")) lines.push_back(line);
      nautilus_menu_item_list_free(children);
      g_object_unref(submenu);
    }
  }
  return lines;
}

// The item named `name`, searched through the submenus too.
NautilusMenuItem* finditem(GList* items, const std::string& name) {
  for (GList* each = items; each != nullptr; each = each->next) {
    auto* item = NAUTILUS_MENU_ITEM(each->data);
    if (property(item, "name") == name) return item;
    NautilusMenu* submenu = submenuof(item);
    if (submenu == nullptr) continue;
    GList* children = nautilus_menu_get_items(submenu);
    NautilusMenuItem* found = finditem(children, name);
    nautilus_menu_item_list_free(children);  // the submenu keeps its own references
    g_object_unref(submenu);
    if (found != nullptr) return found;
  }
  return nullptr;
}

std::vector<std::string> compresstypeitems(int firstid) {
  std::vector<std::string> lines;
  const char* labels[] = {"Normal", "BufferLess(File)", "BufferLess(Stream)", "Text", "Selective", "Store"};
  const char* tips[] = {"Create Kavrel archive with all compression features",
                        "Create Kavrel archive using buffer less file compression",
                        "Create Kavrel archive using buffer less stream compression",
                        "Create Kavrel archive containing text and literal files ",
                        "Create Kavrel archive using pre-defined compression methods based on file type",
                        "Create Kavrel archive without compression - suitable for large multimedia files"};
  for (int i = 0; i < 6; ++i) {
    std::string tip = tips[i];
    if (firstid == 9) tip.replace(0, 13, "Create Kavrel binary");
    lines.push_back("  Kavrel::" + std::to_string(firstid + i) + " | " + labels[i] + " | " + tip);
  }
  return lines;
}

using arguments = std::vector<std::string>;

TEST(NautilusAdapter, BuildsTheOrdinaryMenuAsItemsWithSubmenus) {
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  selection files({"/home/u/notes.txt", "/home/u/pics"});
  menuitems items{nautilus_menu_provider_get_file_items(made.get(), files.files())};
  std::vector<std::string> expected = {
      "Kavrel::0 | Open Kavrel... | Open Kavrel GUI window for Archive Creation",
      "Kavrel::1 | Create \"notes.txt.kvz\" | Create Kavrel archive with all compression features",
      "Kavrel::2 | Create \"notes.txt.ba\" | Create Kavrel Binary archive with external header as XML file ",
      "Kavrel::menu-4 | Create internal archive compress type | (none)"};
  for (const std::string& line : compresstypeitems(3)) expected.push_back(line);
  expected.push_back("Kavrel::menu-5 | Create external archive compress type | (none)");
  for (const std::string& line : compresstypeitems(9)) expected.push_back(line);
  expected.push_back("Kavrel::15 | Kavrel XML file structure only | Create Kavrel XML file/folder structure only ");
  EXPECT_EQ(describeitems(items.list), expected);
}

TEST(NautilusAdapter, BuildsTheArchiveMenu) {
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  selection files({"/srv/backup.ba"});
  menuitems items{nautilus_menu_provider_get_file_items(made.get(), files.files())};
  EXPECT_EQ(describeitems(items.list),
            (std::vector<std::string>{
                "Kavrel::0 | Extract all files | Extract all files here",
                "Kavrel::1 | Extract to /kavrel... | Extract all files in folderless structure to /kavrel/",
                "Kavrel::2 | View Archive Info... | View archive files/folders information to extract files fully or "
                "partially",
            }));
}

TEST(NautilusAdapter, ActivatedItemsStartTheDialogProgram) {
  standinprogram kavrel;
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  struct testcase {
    std::vector<std::string> paths;
    const char* item;
    arguments expected;
  };
  const std::string quoted = "/tmp/say \"hi\"", trailing = "/tmp/dir\\";
  for (const testcase& c : std::initializer_list<testcase>{
           {{"/home/u/notes.txt", "/home/u/pics"}, "Kavrel::14", {"-h1", "-nc", "/home/u/notes.txt", "/home/u/pics"}},
           {{"/home/u/notes.txt", "/home/u/pics"}, "Kavrel::0", {"-PROMPT", "/home/u/notes.txt", "/home/u/pics"}},
           {{quoted, trailing}, "Kavrel::1", {quoted, trailing}},
           {{"/srv/backup.ba"}, "Kavrel::2", {"-v", "-de", "/srv/backup.ba.xml"}},
           {{"/srv/backup.kvz"}, "Kavrel::1", {"-es", "-d", "/srv/backup.kvz"}},
       }) {
    selection files(c.paths);
    menuitems items{nautilus_menu_provider_get_file_items(made.get(), files.files())};
    NautilusMenuItem* item = finditem(items.list, c.item);
    ASSERT_NE(item, nullptr) << c.item;
    nautilus_menu_item_activate(item);
    EXPECT_EQ(kavrel.starts(1), std::vector<arguments>{c.expected}) << c.item;
    kavrel.clear();
  }
}

TEST(NautilusAdapter, LabelsAreValidTextWithTheirUnderscoresKept) {
  standinprogram kavrel;
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  const std::string path = "/tmp/my_file\xff.txt";  // not UTF-8
  selection files({path});
  menuitems items{nautilus_menu_provider_get_file_items(made.get(), files.files())};
  NautilusMenuItem* item = finditem(items.list, "Kavrel::1");
  ASSERT_NE(item, nullptr);
  std::string label = property(item, "label");
  EXPECT_TRUE(g_utf8_validate(label.c_str(), -1, nullptr));
  EXPECT_EQ(label, "Create \"my__file\xEF\xBF\xBD.txt.kvz\"");  // "_" doubled, the bad byte replaced
  nautilus_menu_item_activate(item);
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{path}}));  // the program gets the path as it is
}

TEST(NautilusAdapter, OffersNothingWithoutLocalFiles) {
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(nautilus_menu_provider_get_file_items(made.get(), nullptr), nullptr);
  selection remote({"/home/u/notes.txt", "sftp://host/home/u/remote.txt"});
  EXPECT_EQ(nautilus_menu_provider_get_file_items(made.get(), remote.files()), nullptr);
  selection local({"/home/u/notes.txt"});
  EXPECT_EQ(nautilus_menu_provider_get_background_items(made.get(), NAUTILUS_FILE_INFO(local.files()->data)), nullptr);
}

// Items keep their object: one activated after the provider was asked again,
// and after the list it came in is gone, still works. Once every item is
// gone no object is left, and the adapter's shutdown unloads shkvrext.
TEST(NautilusAdapter, ItemsHoldTheirObjectUntilTheyAreGone) {
  standinprogram kavrel;
  {
    provider made = makeprovider();
    ASSERT_NE(made, nullptr);
    selection first({"/home/u/one.txt"});
    selection second({"/home/u/two.txt"});
    NautilusMenuItem* kept = nullptr;
    {
      menuitems items{nautilus_menu_provider_get_file_items(made.get(), first.files())};
      kept = NAUTILUS_MENU_ITEM(g_object_ref(finditem(items.list, "Kavrel::8")));
    }
    menuitems again{nautilus_menu_provider_get_file_items(made.get(), second.files())};
    nautilus_menu_item_activate(kept);
    EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"-nc", "/home/u/one.txt"}}));
    g_object_unref(kept);
  }
  void* shkvrext = dlopen(KAVREL_SHKVREXT, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(shkvrext, nullptr);
  auto canunloadnow = reinterpret_cast<HRESULT (*)()>(dlsym(shkvrext, "DllCanUnloadNow"));
  ASSERT_NE(canunloadnow, nullptr);
  EXPECT_EQ(canunloadnow(), S_OK);
  dlclose(shkvrext);

  adaptermodule()->shutdown();
  EXPECT_EQ(dlopen(KAVREL_SHKVREXT, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Loaded again for the next selection.
  provider made = makeprovider();
  selection files({"/srv/backup.kvz"});
  menuitems items{nautilus_menu_provider_get_file_items(made.get(), files.files())};
  EXPECT_EQ(g_list_length(items.list), 3u);
}

}  // namespace

namespace {

// GNOME Files 43 as it turns a provider's items into its context menu: each
// item gets an action that holds a reference to it until the next menu
// replaces the actions; a submenu is read through its item's "menu"
// property, whose reference Files 43 never gives back; the list the provider
// returned is freed. What Files 43 keeps for good, this host keeps until it
// goes, so that a sanitizer sees only what the adapter itself leaves.
class files43 {
 public:
  ~files43() {
    dropactions();
    for (NautilusMenu* submenu : keptforgood_) g_object_unref(submenu);
  }
  void rightclick(NautilusMenuProvider* provider, const selection& files) {
    GList* items = nautilus_menu_provider_get_file_items(provider, files.files());
    std::vector<NautilusMenuItem*> actions;
    addactions(items, actions);
    nautilus_menu_item_list_free(items);
    dropactions();
    actions_ = std::move(actions);
  }
  // The action of the item named `name` in the menu shown last.
  NautilusMenuItem* action(const std::string& name) const {
    for (NautilusMenuItem* item : actions_)
      if (property(item, "name") == name) return item;
    return nullptr;
  }
  std::size_t actions() const { return actions_.size(); }

 private:
  void addactions(GList* items, std::vector<NautilusMenuItem*>& into) {
    for (GList* each = items; each != nullptr; each = each->next) {
      auto* item = NAUTILUS_MENU_ITEM(each->data);
      into.push_back(NAUTILUS_MENU_ITEM(g_object_ref(item)));
      NautilusMenu* submenu = nullptr;
      g_object_get(item, "menu", &submenu, nullptr);
      if (submenu == nullptr) continue;
      keptforgood_.push_back(submenu);
      GList* children = nautilus_menu_get_items(submenu);
      addactions(children, into);
      nautilus_menu_item_list_free(children);
    }
  }
  void dropactions() {
    for (NautilusMenuItem* item : actions_) g_object_unref(item);
    actions_.clear();
  }

  std::vector<NautilusMenuItem*> actions_;
  std::vector<NautilusMenu*> keptforgood_;
};

// The module's lock count is back at nothing: shkvrext could be unloaded.
bool nolockleft() {
  void* shkvrext = dlopen(KAVREL_SHKVREXT, RTLD_NOW | RTLD_NOLOAD);
  if (shkvrext == nullptr) return true;
  auto canunloadnow = reinterpret_cast<HRESULT (*)()>(dlsym(shkvrext, "DllCanUnloadNow"));
  bool none = canunloadnow != nullptr && canunloadnow() == S_OK;
  dlclose(shkvrext);
  return none;
}

TEST(NautilusAdapterInFiles43, MenusLeaveNoObjectBehindAndAFreedMenusItemStillRuns) {
  standinprogram kavrel;
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  files43 files;
  selection ordinary({"/home/u/notes.txt", "/home/u/pics"});
  selection archive({"/srv/backup.kvz"});
  ASSERT_TRUE(nolockleft());
  for (int k = 0; k < 20; ++k) {
    files.rightclick(made.get(), ordinary);
    EXPECT_EQ(files.actions(), 18u) << "three items, two pop-ups of six items each, the last item";
    EXPECT_TRUE(nolockleft()) << "after ordinary menu " << k;
    files.rightclick(made.get(), archive);
    EXPECT_EQ(files.actions(), 3u);
    EXPECT_TRUE(nolockleft()) << "after archive menu " << k;
  }

  // An item kept from a menu that is gone, its list and its actions with it.
  files.rightclick(made.get(), ordinary);
  NautilusMenuItem* kept = NAUTILUS_MENU_ITEM(g_object_ref(files.action("Kavrel::12")));
  files.rightclick(made.get(), archive);
  nautilus_menu_item_activate(kept);
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"-h1", "-d1", "/home/u/notes.txt", "/home/u/pics"}}));
  g_object_unref(kept);
  EXPECT_TRUE(nolockleft());
}

// A notification server of the test's own on a private session bus: it
// records the summary and body of each notification.
class notificationserver {
 public:
  notificationserver() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    g_test_dbus_up(bus_);
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    static const char* introspection =
        "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
        "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
        "</method></interface></node>";
    info_ = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
          const char *summary = nullptr, *body = nullptr;
          g_variant_get_child(parameters, 3, "&s", &summary);
          g_variant_get_child(parameters, 4, "&s", &body);
          static_cast<notificationserver*>(self)->received.push_back(std::string(summary) + " | " + body);
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        },
        nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                       info_->interfaces[0], &vtable, this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                          nullptr, nullptr, nullptr, nullptr);
  }
  ~notificationserver() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_node_info_unref(info_);
    g_object_unref(connection_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  // Handles the bus's messages until `count` notifications came (a watchdog
  // of 20 seconds only guards against a hang).
  bool waitfor(std::size_t count) {
    gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (received.size() < count && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return received.size() >= count;
  }

  std::vector<std::string> received;

 private:
  GTestDBus* bus_;
  GDBusConnection* connection_;
  GDBusNodeInfo* info_;
  guint registration_ = 0, owner_ = 0;
};

// A selection whose command line the system would refuse starts nothing
// and says so; it is never dropped in silence.
TEST(NautilusAdapterInFiles43, ASelectionTooLongForOneCommandLineIsRefusedWithANotification) {
  notificationserver notifications;  // its bus starts before the stand-in takes PATH over
  standinprogram kavrel;
  provider made = makeprovider();
  ASSERT_NE(made, nullptr);
  std::vector<std::string> onelong = {"/home/u/" + std::string(140 * 1024, 'n')};
  std::vector<std::string> many;
  for (int k = 0; many.size() < 25000; ++k) many.push_back("/home/u/a-folder-of-many-files/" + std::string(90, 'f') + std::to_string(k));
  for (const auto& paths : {onelong, many}) {
    SCOPED_TRACE(paths.size());
    files43 files;
    selection chosen(paths);
    files.rightclick(made.get(), chosen);
    NautilusMenuItem* item = files.action("Kavrel::1");
    ASSERT_NE(item, nullptr);
    std::size_t before = notifications.received.size();
    nautilus_menu_item_activate(item);
    ASSERT_TRUE(notifications.waitfor(before + 1));
    EXPECT_NE(notifications.received.back().find("Nothing was started"), std::string::npos)
        << notifications.received.back();
    EXPECT_NE(notifications.received.back().find(std::to_string(paths.size()) + " selected items"), std::string::npos);
  }
  EXPECT_TRUE(kavrel.starts(0).empty()) << "nothing started";
  EXPECT_TRUE(nolockleft());
}

}  // namespace
