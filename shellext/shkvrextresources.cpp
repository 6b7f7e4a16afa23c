// The resources of shkvrext: its registry script, type library, version
// block, project name, menu bitmap and icon, as data of the library.
#include "shellext/shkvrextresources.h"

#include <array>
#include <string_view>

namespace {

// String-literal concatenation, so the class key and its subkeys share one spelling of the CLSID.
#define KAVREL_CLASS_KEY "CLSID\\" KAVREL_CLSID_TEXT

// Each row gives a key, a value name, its data and a removal flag. Rows with a null value name
// only name parent keys, such as CLSID and the AllFilesystemObjects chain, that other classes
// share, and these carry noremove. The class's own key carries forceremove. The last row hangs the
// class under the context-menu handlers of AllFilesystemObjects, which is what makes the shell
// load it for files and folders.
constexpr registryrow registryscript[] = {
    {"Shkvrext.Kavrel.1", "", "Kavrel Class", keyflag::none},
    {"Shkvrext.Kavrel.1\\CLSID", "", KAVREL_CLSID_TEXT, keyflag::none},
    {"Shkvrext.Kavrel", "", "Kavrel Class", keyflag::none},
    {"Shkvrext.Kavrel\\CLSID", "", KAVREL_CLSID_TEXT, keyflag::none},
    {"Shkvrext.Kavrel\\CurVer", "", "Shkvrext.Kavrel.1", keyflag::none},
    {"CLSID", nullptr, "", keyflag::noremove},
    {KAVREL_CLASS_KEY, "", "Kavrel Class", keyflag::forceremove},
    {KAVREL_CLASS_KEY "\\ProgID", "", "Shkvrext.Kavrel.1", keyflag::none},
    {KAVREL_CLASS_KEY "\\VersionIndependentProgID", "", "Shkvrext.Kavrel", keyflag::none},
    {KAVREL_CLASS_KEY "\\InprocServer32", "", "%MODULE%", keyflag::none},
    {KAVREL_CLASS_KEY "\\InprocServer32", "ThreadingModel", "Apartment", keyflag::none},
    {KAVREL_CLASS_KEY "\\TypeLib", "", KAVREL_LIBID_TEXT, keyflag::none},
    {"AllFilesystemObjects", nullptr, "", keyflag::noremove},
    {"AllFilesystemObjects\\shellex", nullptr, "", keyflag::noremove},
    {"AllFilesystemObjects\\shellex\\ContextMenuHandlers", nullptr, "", keyflag::noremove},
    {"AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Kavrel Class", "", KAVREL_CLSID_TEXT, keyflag::none},
};

// Binds the script above to the resource id IDR_KAVREL.
constexpr registryscriptresource registryscripts[] = {{IDR_KAVREL, registryscript}};

// The library entry carries the LIBID, its name and help text, the numbers 1, 0 and locale 0x409,
// and the imported stdole2.tlb. It names one class, Kavrel, with CLSID_Kavrel and IID_IUnknown.
constexpr typelibraryresource typelibraries[] = {{
    IDR_TYPELIBRARY,
    {LIBID_SHKVREXTLib, "SHKVREXTLib", "shkvrext 1.0 Type Library", 1, 0, 0x409, "stdole2.tlb",
     {"Kavrel", "Kavrel Class", CLSID_Kavrel, IID_IUnknown}},
}};

// Name and text pairs for the version block; OLESelfRegister has an empty text.
constexpr versionvalue versionblock[] = {
    {"Comments", "Kavrel Archiver BETA - Context Menu Extension"},
    {"FileDescription", "Kavrel Archiver BETA Contextmenu Module"},
    {"FileVersion", "1, 0,1"},
    {"InternalName", "Kavrel"},
    {"OriginalFilename", "shkvrext.DLL"},
    {"ProductName", "shkvrext Module"},
    {"ProductVersion", "1, 0, 0, 1"},
    {"OLESelfRegister", ""},
};

constexpr versionresource versions[] = {{VS_VERSION_INFO, versionblock}};

constexpr stringresource strings[] = {{IDS_PROJNAME, "shkvrext"}};

// The menu bitmap: a closed archive box, lid and clasp, on the menu's grey.
constexpr std::string_view menubitmaprows[15] = {
    "...............",
    ".KKKKKKKKKKKKK.",
    ".KYYYYYYYYYYYK.",
    ".KYYYYYYYYYYYK.",
    ".KKKKKKKKKKKKK.",
    ".KBBBBKKKBBBBK.",
    ".KBBBBKWKBBBBK.",
    ".KBBBBKKKBBBBK.",
    ".KBBBBBBBBBBBK.",
    ".KBBBBBBBBBBBK.",
    ".KBBBBBBBBBBBK.",
    ".KBBBBBBBBBBBK.",
    ".KKKKKKKKKKKKK.",
    "...............",
    "...............",
};

// Any key not listed, the dot included, falls through to the background grey.
constexpr std::uint32_t menucolour(char key) {
  switch (key) {
    case 'K': return 0x202020;  // outline
    case 'Y': return 0xE8B030;  // lid
    case 'B': return 0x3060C0;  // body
    case 'W': return 0xFFFFFF;  // clasp
    default: return 0xC0C0C0;   // menu background
  }
}

// paintpicture passes x then y, so y picks the row and x the column. Every row holds 15
// characters, so x stays in range for the 15 by 15 size.
constexpr auto menubitmapbits =
    paintpicture<15, 15>([](int x, int y) { return menucolour(menubitmaprows[y][static_cast<std::size_t>(x)]); });

// The icon: the same box drawn at 48 x 48 on white.
constexpr std::uint32_t iconcolour(int x, int y) {
  // The box covers columns 4 to 43 and rows 6 to 41; everything outside is white.
  bool insidebox = x >= 4 && x < 44 && y >= 6 && y < 42;
  if (!insidebox) return 0xFFFFFF;
  // The border is two pixels thick on each side. Rows 16 and 17 add a dark band across the box
  // that parts the lid from the body.
  bool outline = x < 6 || x >= 42 || y < 8 || y >= 40 || (y >= 16 && y < 18);
  if (outline) return 0x202020;
  // The clasp is a dark 10 by 8 block at columns 19 to 28 and rows 18 to 25. Its 4 by 4 centre,
  // columns 22 to 25 and rows 20 to 23, is white.
  bool clasp = x >= 19 && x < 29 && y >= 18 && y < 26;
  if (clasp) return x >= 22 && x < 26 && y >= 20 && y < 24 ? 0xFFFFFF : 0x202020;
  // Rows above the band are lid, and everything below the band is body.
  return y < 16 ? 0xE8B030 : 0x3060C0;
}

constexpr auto iconbits = paintpicture<48, 48>(iconcolour);

// The width and height given here must match the sizes passed to paintpicture above.
constexpr bitmapresource bitmaps[] = {{IDB_MENUBITMAP, {15, 15, menubitmapbits}}};
constexpr iconresource icons[] = {{IDI_KAVREL, {48, 48, iconbits}}};

}  // namespace

// Each table is handed over by its array name.
const moduleresources shkvrextresources = {registryscripts, typelibraries, bitmaps, icons, strings, versions};
