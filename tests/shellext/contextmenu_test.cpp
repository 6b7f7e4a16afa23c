// The context-menu class as a shell meets it: through the exports, a drop
// list, a menu to fill, help texts and the commands it starts.
#include <gtest/gtest.h>

#include <cstring>

#include "shellhost.h"

namespace {

using arguments = std::vector<std::string>;

// Expected describemenu text when ids start at 100: "-" for separators, "id:text" for commands and
// two bracketed groups of six ids. Ids 100 to 115 therefore cover command ids 0 to 15, with 8
// items at the top level.
const std::string ordinarymenu =
    "-|100:Open Kavrel...*|101:Create \"notes.txt.kvz\"*|102:Create \"notes.txt.ba\"*|"
    "Create internal archive compress type[103:Normal|104:BufferLess(File)|105:BufferLess(Stream)|106:Text|"
    "107:Selective|108:Store]*|"
    "Create external archive compress type[109:Normal|110:BufferLess(File)|111:BufferLess(Stream)|112:Text|"
    "113:Selective|114:Store]*|"
    "115:Kavrel XML file structure only*|-";
// The archive form is three commands, ids 100 to 102, between two separators: five top-level items
// using three ids.
const std::string archivemenu = "-|100:Extract all files*|101:Extract to /kavrel...*|102:View Archive Info...*|-";

// The menu an object adds for `paths` to an empty menu, ids from 100.
std::string menufor(const shkvrextlibrary& library, const std::vector<std::string>& paths, HRESULT& result) {
  comptr<IContextMenu> contextmenu = library.contextmenu(paths);
  menuptr built(CreatePopupMenu());
  // Ids 100 to 0x7FFF leave far more room than any form needs. The count of ids used goes back to
  // the caller through result.
  result = contextmenu->QueryContextMenu(built.get(), 0, 100, 0x7FFF, CMF_NORMAL);
  return describemenu(built.get());
}

// Only the first path decides the form: the same two paths give the ordinary menu (16 ids) or the
// archive menu (3 ids) depending on which comes first.
TEST(ContextMenu, OffersTheFormOfTheFirstItsName) {
  shkvrextlibrary library;
  struct testcase {
    std::vector<std::string> paths;
    HRESULT code;
    std::string menu;
  };
  // Rebuilds the ordinary menu for another name by replacing each "notes.txt" (9 characters).
  // labels("README") shows Create "README.kvz", so the suffix is added to the whole name rather
  // than replacing an extension.
  auto labels = [](const std::string& name) {
    std::string menu = ordinarymenu;
    for (std::size_t at; (at = menu.find("notes.txt")) != std::string::npos;) menu.replace(at, 9, name);
    return menu;
  };
  for (const testcase& c : std::initializer_list<testcase>{
           {{"/home/u/notes.txt", "/home/u/backup.kvz"}, 16, ordinarymenu},
           {{"/home/u/backup.kvz", "/home/u/notes.txt"}, 3, archivemenu},
           {{"/home/u/backup.xml"}, 3, archivemenu},
           {{"/home/u/backup.ba"}, 3, archivemenu},
           {{"/home/u/backup.KVZ"}, 16, labels("backup.KVZ")},
           {{"/home/u/README"}, 16, labels("README")},     // no dot: ".kvz" added to the whole name
           {{"/README"}, 16, labels("/README")},            // only separator first: the whole path
           {{"/home/u/.ba"}, 16, labels(".ba")},            // too short to be an archive
           {{"/home/u/My_Doc\\x"}, 16, labels("My_Doc\\x")},
       }) {
    HRESULT result = -1;
    EXPECT_EQ(menufor(library, c.paths, result), c.menu) << c.paths[0];
    EXPECT_EQ(result, c.code) << c.paths[0];
  }
}

// Position 1 puts the block between "Open" and "Delete", ids are numbered from 40, and the return
// value counts the three ids used, not the highest one.
TEST(ContextMenu, InsertsItsItemsFromTheGivenPosition) {
  shkvrextlibrary library;
  comptr<IContextMenu> contextmenu = library.contextmenu({"/srv/backup.kvz"});
  menuptr built(CreatePopupMenu());
  InsertMenuA(built.get(), 0, MF_BYPOSITION | MF_STRING, 1, "Open");
  InsertMenuA(built.get(), 1, MF_BYPOSITION | MF_STRING, 2, "Delete");
  EXPECT_EQ(contextmenu->QueryContextMenu(built.get(), 1, 40, 60, CMF_EXPLORE), 3);
  EXPECT_EQ(describemenu(built.get()),
            "1:Open|-|40:Extract all files*|41:Extract to /kavrel...*|42:View Archive Info...*|-|2:Delete");
}

// Taking the low four bits as the mode, only CMF_NORMAL and CMF_EXPLORE add items, so 0x20 or
// 0x100 on top change nothing. CMF_DEFAULTONLY, CMF_VERBSONLY, 0x8 or any mix with them add none
// and return 0.
TEST(ContextMenu, AddsItemsOnlyInNormalAndExploreModes) {
  shkvrextlibrary library;
  struct testcase {
    unsigned flags;
    HRESULT code;
  };
  // The low four bits are the mode; higher flags do not matter.
  for (const testcase& c : std::initializer_list<testcase>{{CMF_NORMAL, 16},
                                                           {CMF_EXPLORE, 16},
                                                           {CMF_NORMAL | 0x20, 16},
                                                           {CMF_EXPLORE | 0x100, 16},
                                                           {CMF_DEFAULTONLY, 0},
                                                           {CMF_VERBSONLY, 0},
                                                           {0x8, 0},
                                                           {CMF_EXPLORE | CMF_DEFAULTONLY, 0},
                                                           {0xF, 0}}) {
    comptr<IContextMenu> contextmenu = library.contextmenu({"/home/u/notes.txt"});
    menuptr built(CreatePopupMenu());
    EXPECT_EQ(contextmenu->QueryContextMenu(built.get(), 0, 0, 100, c.flags), c.code) << c.flags;
    // The ordinary form has 8 top-level items: two separators, four commands and two pop-ups,
    // whose twelve ids are not counted here.
    EXPECT_EQ(GetMenuItemCount(built.get()), c.code == 0 ? 0 : 8) << c.flags;
  }
}

// The last id is inclusive: 10..25 is exactly the 16 ids the ordinary form needs, while 10..24 is
// one short, and 7..9 covers the archive form's three. Too small a range, or last below first,
// adds nothing and returns 0 rather than a partial menu.
TEST(ContextMenu, AddsNothingWhenTheShellOffersTooFewIds) {
  shkvrextlibrary library;
  struct testcase {
    const char* path;
    unsigned first, last;
    HRESULT code;
  };
  for (const testcase& c : std::initializer_list<testcase>{{"/a/notes.txt", 10, 25, 16},
                                                           {"/a/notes.txt", 10, 24, 0},
                                                           {"/a/notes.txt", 10, 9, 0},
                                                           {"/a/notes.txt", 0xFFF0, 0xFFFF, 16},
                                                           {"/a/b.kvz", 7, 9, 3},
                                                           {"/a/b.kvz", 7, 8, 0},
                                                           {"/a/b.kvz", 7, 7, 0}}) {
    comptr<IContextMenu> contextmenu = library.contextmenu({c.path});
    menuptr built(CreatePopupMenu());
    EXPECT_EQ(contextmenu->QueryContextMenu(built.get(), 0, c.first, c.last, CMF_NORMAL), c.code)
        << c.path << " " << c.first << ".." << c.last;
    // 0 items when refused, 5 for the archive form, 8 for the ordinary one.
    EXPECT_EQ(GetMenuItemCount(built.get()), c.code == 0 ? 0 : c.code == 3 ? 5 : 8);
  }
}

TEST(ContextMenu, ShowsOneFifteenPixelBitmapThatOutlivesTheObject) {
  shkvrextlibrary library;
  const bitmapresource* resource = findresource(shkvrextresources.bitmaps, IDB_MENUBITMAP);
  ASSERT_NE(resource, nullptr);
  menuptr built(CreatePopupMenu());
  {
    comptr<IContextMenu> contextmenu = library.contextmenu({"/home/u/notes.txt"});
    ASSERT_EQ(contextmenu->QueryContextMenu(built.get(), 0, 0, 100, CMF_NORMAL), 16);
  }
  // The object is gone; the menu still shows its bitmap, which the menu now keeps alive.
  HBITMAP shown = built->items[1].unchecked;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->references, 6u);  // the six items marked with it
  // Every item either has this one shared bitmap handle or none.
  for (const menuitem& item : built->items) EXPECT_EQ(item.unchecked == shown || item.unchecked == nullptr, true);
  EXPECT_EQ(shown->width, 15);
  EXPECT_EQ(shown->height, 15);
  EXPECT_EQ(shown->bits, std::vector<std::uint8_t>(resource->image.bits.begin(), resource->image.bits.end()));
}

TEST(ContextMenu, GivesHelpTextsInBothWidths) {
  shkvrextlibrary library;
  comptr<IContextMenu> ordinary = library.contextmenu({"/home/u/notes.txt"});
  comptr<IContextMenu> archive = library.contextmenu({"/home/u/backup.kvz"});
  menuptr first(CreatePopupMenu()), second(CreatePopupMenu());
  ordinary->QueryContextMenu(first.get(), 0, 0, 100, CMF_NORMAL);
  archive->QueryContextMenu(second.get(), 0, 0, 100, CMF_NORMAL);

  auto ansi = [](IContextMenu* contextmenu, unsigned id) {
    char text[256];
    // Pre-filling with '#' makes a text copied without its terminator show up as trailing '#'.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(contextmenu->GetCommandString(id, GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
    return std::string(text);
  };
  auto wide = [](IContextMenu* contextmenu, unsigned id) {
    char16_t text[256];
    std::fill(std::begin(text), std::end(text), u'#');
    // The char16_t buffer is passed as char*, and 256 is its size in UTF-16 units, not bytes.
    EXPECT_EQ(contextmenu->GetCommandString(id, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 256), S_OK);
    return std::u16string(text);
  };
  EXPECT_EQ(ansi(ordinary.get(), 4), "Create Kavrel archive using buffer less file compression");
  EXPECT_EQ(wide(ordinary.get(), 4), u"Create Kavrel archive using buffer less file compression");
  EXPECT_EQ(ansi(ordinary.get(), 12), "Create Kavrel binary archive containing text and literal files ");
  // An id past the form's last one still returns S_OK, with an empty text; the same holds for
  // archive id 5 in both widths.
  EXPECT_EQ(ansi(ordinary.get(), 16), "");
  EXPECT_EQ(ansi(archive.get(), 2), "View archive files/folders information to extract files fully or partially");
  EXPECT_EQ(wide(archive.get(), 0), u"Extract all files here");
  EXPECT_EQ(ansi(archive.get(), 5), "");
  EXPECT_EQ(wide(archive.get(), 5), u"");
}

TEST(ContextMenu, CopiesHelpWithinTheBufferAndServesOnlyHelpTexts) {
  shkvrextlibrary library;
  comptr<IContextMenu> contextmenu = library.contextmenu({"/home/u/notes.txt"});
  menuptr built(CreatePopupMenu());
  contextmenu->QueryContextMenu(built.get(), 0, 0, 100, CMF_NORMAL);

  char narrow[12];
  std::memset(narrow, '#', sizeof narrow);
  // With a size of 8, seven characters and a terminator are written ("Create " and NUL), and the
  // bytes after it stay '#'.
  EXPECT_EQ(contextmenu->GetCommandString(4, GCS_HELPTEXTA, nullptr, narrow, 8), S_OK);
  EXPECT_EQ(std::string(narrow, 12), std::string("Create \0####", 12));

  char16_t wide[12];
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(contextmenu->GetCommandString(4, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 8), S_OK);
  EXPECT_EQ(std::u16string(wide, 12), std::u16string(u"Create \0####", 12));  // 8 units, not 8 bytes

  // A size of 0 writes nothing, not even a terminator, yet returns S_OK; the 'C' from the previous
  // call survives.
  EXPECT_EQ(contextmenu->GetCommandString(4, GCS_HELPTEXTA, nullptr, narrow, 0), S_OK);
  EXPECT_EQ(narrow[0], 'C');

  // Verb and validate requests in both widths, and the other type values listed, return
  // E_INVALIDARG and leave the buffer untouched.
  for (unsigned type : {GCS_VERBA, GCS_VALIDATEA, GCS_VERBW, GCS_VALIDATEW, 3u, 7u, 0x100u}) {
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(contextmenu->GetCommandString(0, type, nullptr, narrow, sizeof narrow), E_INVALIDARG) << type;
    EXPECT_EQ(narrow[0], '#') << type;
  }
}

TEST(ContextMenu, InitializeNeedsDropData) {
  shkvrextlibrary library;
  // GetData fails for every format. AddRef and Release return constants because the object lives
  // on the stack and is never freed.
  class nodrop final : public IDataObject {
   public:
    HRESULT QueryInterface(REFIID, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetData(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  } empty;
  void* object = nullptr;
  ASSERT_EQ(library.factory()->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
  comptr<IShellExtInit> init(static_cast<IShellExtInit*>(object));
  // E_FAIL both when no drop list can be read and when no data object is given.
  EXPECT_EQ(init->Initialize(nullptr, &empty, nullptr), E_FAIL);
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_FAIL);
}

// Every command of every kind of selection, as the program receives it.
TEST(ContextMenu, StartsTheDialogProgramWithEachCommandsArguments) {
  shkvrextlibrary library;
  standinprogram kavrel;
  const std::string notes = "/home/u/notes.txt", pics = "/home/u/my pics";
  struct testcase {
    std::vector<std::string> paths;
    unsigned id;
    arguments expected;
  };
  // An archive first path drops the other paths, and id 4 on it falls back to -c1. A .ba file gets
  // ".xml" appended for ids 0 to 2 but not for id 3.
  const std::vector<testcase> cases = {
      {{notes, pics}, 0, {"-PROMPT", notes, pics}},
      {{notes, pics}, 1, {notes, pics}},
      {{notes, pics}, 2, {"-h1", notes, pics}},
      {{notes, pics}, 3, {notes, pics}},
      {{notes, pics}, 4, {"-c1", notes, pics}},
      {{notes, pics}, 5, {"-m1", notes, pics}},
      {{notes, pics}, 6, {"-d1", notes, pics}},
      {{notes, pics}, 7, {"-SEL", notes, pics}},
      {{notes, pics}, 8, {"-nc", notes, pics}},
      {{notes, pics}, 9, {"-h1", notes, pics}},
      {{notes, pics}, 10, {"-h1", "-c1", notes, pics}},
      {{notes, pics}, 11, {"-h1", "-m1", notes, pics}},
      {{notes, pics}, 12, {"-h1", "-d1", notes, pics}},
      {{notes, pics}, 13, {"-h1", "-SEL", notes, pics}},
      {{notes, pics}, 14, {"-h1", "-nc", notes, pics}},
      {{notes, pics}, 15, {"-xmlon", notes, pics}},
      {{"/srv/b.kvz", notes}, 0, {"-d", "/srv/b.kvz"}},
      {{"/srv/b.kvz", notes}, 1, {"-es", "-d", "/srv/b.kvz"}},
      {{"/srv/b.kvz", notes}, 2, {"-v", "-d", "/srv/b.kvz"}},
      {{"/srv/b.kvz", notes}, 4, {"-c1", "/srv/b.kvz"}},
      {{"/srv/b.xml"}, 0, {"-de", "/srv/b.xml"}},
      {{"/srv/b.xml"}, 1, {"-es", "-de", "/srv/b.xml"}},
      {{"/srv/b.xml"}, 2, {"-v", "-de", "/srv/b.xml"}},
      {{"/srv/b.ba"}, 0, {"-de", "/srv/b.ba.xml"}},
      {{"/srv/b.ba"}, 1, {"-es", "-de", "/srv/b.ba.xml"}},
      {{"/srv/b.ba"}, 2, {"-v", "-de", "/srv/b.ba.xml"}},
      {{"/srv/b.ba"}, 3, {"/srv/b.ba"}},
      // Quoting that any path survives.
      {{"/tmp/dir\\", "/tmp/say \"hi\""}, 8, {"-nc", "/tmp/dir\\", "/tmp/say \"hi\""}},
      {{"/tmp/\"q\"\\.ba"}, 2, {"-v", "-de", "/tmp/\"q\"\\.ba.xml"}},
      // The menu of "/home/u/.ba" is the ordinary one, and so are its commands.
      {{"/home/u/.ba"}, 0, {"-PROMPT", "/home/u/.ba"}},
      {{"/home/u/.ba"}, 2, {"-h1", "/home/u/.ba"}},
  };
  for (const testcase& c : cases) {
    comptr<IContextMenu> contextmenu = library.contextmenu(c.paths);
    menuptr built(CreatePopupMenu());
    // The menu must have taken ids before any command is invoked.
    ASSERT_GT(contextmenu->QueryContextMenu(built.get(), 0, 0, 0x7FFF, CMF_NORMAL), 0);
    EXPECT_EQ(invoke(contextmenu.get(), c.id), S_OK);
    EXPECT_EQ(kavrel.starts(1), std::vector<arguments>{c.expected}) << c.paths[0] << " id " << c.id;
    // Clearing keeps each case's check to its own start.
    kavrel.clear();
  }
  EXPECT_TRUE(nochildleft());
}

TEST(ContextMenu, TakesLongPathsWhole) {
  shkvrextlibrary library;
  standinprogram kavrel;
  // The resulting path is 510 characters: "/tmp/", 300 'f', "/", 200 'n' and ".kvz".
  std::string folder = "/tmp/" + std::string(300, 'f');
  std::string path = folder + "/" + std::string(200, 'n') + ".kvz";
  HRESULT result = 0;
  std::string menu = menufor(library, {folder + "/" + std::string(200, 'n') + ".txt"}, result);
  // The label carries the whole 200-character name plus ".kvz".
  EXPECT_NE(menu.find("Create \"" + std::string(200, 'n') + ".txt.kvz\""), std::string::npos);
  comptr<IContextMenu> contextmenu = library.contextmenu({path});
  // Invoked with no menu built: the kind comes from the path, so id 1 gives the archive's
  // folderless extraction.
  EXPECT_EQ(invoke(contextmenu.get(), 1), S_OK);
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"-es", "-d", path}}));
}

TEST(ContextMenu, UsesThePathsOwnKindWithoutAMenu) {
  shkvrextlibrary library;
  standinprogram kavrel;
  comptr<IContextMenu> contextmenu = library.contextmenu({"/srv/b.ba"});
  // No QueryContextMenu is called, yet the .ba path still gets the archive command for id 0, with
  // ".xml" appended.
  EXPECT_EQ(invoke(contextmenu.get(), 0), S_OK);
  EXPECT_EQ(kavrel.starts(1), (std::vector<arguments>{{"-de", "/srv/b.ba.xml"}}));
}

TEST(ContextMenu, KeepsTheSelectionOfTheLastInitialize) {
  shkvrextlibrary library;
  standinprogram kavrel;
  void* object = nullptr;
  ASSERT_EQ(library.factory()->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
  comptr<IShellExtInit> init(static_cast<IShellExtInit*>(object));
  comptr<IDataObject> first(createpathlistdataobject({"/srv/old.kvz", "/srv/x"}));
  comptr<IDataObject> second(createpathlistdataobject({"/srv/new.txt"}));
  ASSERT_EQ(init->Initialize(nullptr, first.get(), nullptr), S_OK);
  ASSERT_EQ(init->QueryInterface(IID_IContextMenu, &object), S_OK);
  comptr<IContextMenu> contextmenu(static_cast<IContextMenu*>(object));
  menuptr firstmenu(CreatePopupMenu()), secondmenu(CreatePopupMenu());
  EXPECT_EQ(contextmenu->QueryContextMenu(firstmenu.get(), 0, 0, 100, CMF_NORMAL), 3);

  // The shell opens the menu again on another selection with the same object.
  ASSERT_EQ(init->Initialize(nullptr, second.get(), nullptr), S_OK);
  // 16 ids shows the second Initialize replaced the selection; had it added the new path, old.kvz
  // would still lead and the form would use 3.
  EXPECT_EQ(contextmenu->QueryContextMenu(secondmenu.get(), 0, 0, 100, CMF_NORMAL), 16);
  EXPECT_EQ(invoke(contextmenu.get(), 8), S_OK);
  EXPECT_EQ(invoke(contextmenu.get(), 8), S_OK);
  // Each invoke starts the program once, both times with the second selection's path.
  EXPECT_EQ(kavrel.starts(2), (std::vector<arguments>{{"-nc", "/srv/new.txt"}, {"-nc", "/srv/new.txt"}}));
}

TEST(ContextMenu, StartsNothingForARefusedCommand) {
  shkvrextlibrary library;
  standinprogram kavrel;
  comptr<IContextMenu> contextmenu = library.contextmenu({"/home/u/notes.txt"});
  menuptr built(CreatePopupMenu());
  contextmenu->QueryContextMenu(built.get(), 0, 0, 100, CMF_NORMAL);
  // A verb text whose address would read as an id in its low bits.
  static const char verb[] = "open";
  CMINVOKECOMMANDINFO info;
  info.lpVerb = verb;
  // The string verb returns E_INVALIDARG and, as the final check confirms, starts nothing.
  EXPECT_EQ(contextmenu->InvokeCommand(&info), E_INVALIDARG);
  // 16 is one past the ordinary form's last id, 15; 0xFFFF is far past it.
  EXPECT_EQ(invoke(contextmenu.get(), 16), E_INVALIDARG);
  EXPECT_EQ(invoke(contextmenu.get(), 0xFFFF), E_INVALIDARG);
  EXPECT_EQ(contextmenu->InvokeCommand(nullptr), E_INVALIDARG);

  comptr<IContextMenu> noselection = library.contextmenu({});
  // With no paths, QueryContextMenu adds nothing and returns 0, and invoking id 0 returns E_FAIL.
  EXPECT_EQ(noselection->QueryContextMenu(built.get(), 0, 0, 100, CMF_NORMAL), 0);
  EXPECT_EQ(invoke(noselection.get(), 0), E_FAIL);
  EXPECT_TRUE(kavrel.starts(0).empty());
}

TEST(ContextMenu, ReportsNothingWhenTheProgramIsMissing) {
  shkvrextlibrary library;
  standinprogram kavrel;
  kavrel.remove();
  comptr<IContextMenu> contextmenu = library.contextmenu({"/home/u/notes.txt"});
  // A missing program is not reported: the invoke still returns S_OK, nothing starts and no child
  // is left behind.
  EXPECT_EQ(invoke(contextmenu.get(), 1), S_OK);
  EXPECT_TRUE(kavrel.starts(0).empty());
  EXPECT_TRUE(nochildleft());
}

}  // namespace
