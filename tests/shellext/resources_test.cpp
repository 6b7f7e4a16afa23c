// The resources of shkvrext as data of the library.
#include <gtest/gtest.h>

#include <set>

#include "shellext/shellinterfaces.h"
#include "shellext/shkvrextresources.h"

namespace {

TEST(Resources, VersionBlockMarksTheLibrarySelfRegistering) {
  const versionresource* version = findresource(shkvrextresources.versions, VS_VERSION_INFO);
  ASSERT_NE(version, nullptr);
  std::vector<std::pair<std::string_view, std::string_view>> values;
  for (const versionvalue& value : version->values) values.emplace_back(value.name, value.value);
  EXPECT_EQ(values, (std::vector<std::pair<std::string_view, std::string_view>>{
                        {"Comments", "Kavrel Archiver BETA - Context Menu Extension"},
                        {"FileDescription", "Kavrel Archiver BETA Contextmenu Module"},
                        {"FileVersion", "1, 0,1"},
                        {"InternalName", "Kavrel"},
                        {"OriginalFilename", "shkvrext.DLL"},
                        {"ProductName", "shkvrext Module"},
                        {"ProductVersion", "1, 0, 0, 1"},
                        {"OLESelfRegister", ""},
                    }));
}

TEST(Resources, TypeLibraryDescribesTheOneClass) {
  const typelibraryresource* resource = findresource(shkvrextresources.typelibraries, IDR_TYPELIBRARY);
  ASSERT_NE(resource, nullptr);
  const typelibrary& library = resource->library;
  EXPECT_EQ(guidtext(library.libid), "{0B8E5D21-7C44-4A9E-B613-52F0C8D7E194}");
  EXPECT_EQ(library.name, "SHKVREXTLib");
  EXPECT_EQ(library.helpstring, "shkvrext 1.0 Type Library");
  EXPECT_EQ(library.majorversion, 1);
  EXPECT_EQ(library.minorversion, 0);
  EXPECT_EQ(library.locale, 0x409u);
  EXPECT_EQ(library.coclass.name, "Kavrel");
  EXPECT_EQ(library.coclass.helpstring, "Kavrel Class");
  EXPECT_EQ(guidtext(library.coclass.clsid), "{6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}");
  EXPECT_EQ(library.coclass.defaultinterface, IID_IUnknown);
}

TEST(Resources, ProjectNameAndPictures) {
  const stringresource* name = findresource(shkvrextresources.strings, IDS_PROJNAME);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "shkvrext");

  struct testcase {
    picture image;
    int size;
  };
  const bitmapresource* bitmap = findresource(shkvrextresources.bitmaps, IDB_MENUBITMAP);
  const iconresource* icon = findresource(shkvrextresources.icons, IDI_KAVREL);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(icon, nullptr);
  for (const testcase& c : {testcase{bitmap->image, 15}, testcase{icon->image, 48}}) {
    EXPECT_EQ(c.image.width, c.size);
    EXPECT_EQ(c.image.height, c.size);
    // Rows padded to whole 32-bit words: 15 pixels take 45 bytes and 3 of padding.
    EXPECT_EQ(c.image.bits.size(), static_cast<std::size_t>((c.size * 3 + 3) / 4 * 4 * c.size));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) colours.insert(c.image.colour(x, y));
    EXPECT_GE(colours.size(), 4u) << "a drawing, not a blank";
  }
  // Bottom-up rows: the lid (top) is yellow, the body below it blue.
  EXPECT_EQ(bitmap->image.colour(7, 2), 0xE8B030u);
  EXPECT_EQ(bitmap->image.colour(3, 9), 0x3060C0u);
  EXPECT_EQ(bitmap->image.bits[bitmap->image.stride() - 1], 0);  // padding
}

TEST(Resources, IdentifiersReadAsTheyAreWritten) {
  EXPECT_EQ(guidtext(CLSID_Kavrel), KAVREL_CLSID_TEXT);
  EXPECT_EQ(guidtext(IID_IShellExtInit), "{000214E8-0000-0000-C000-000000000046}");
  EXPECT_FALSE(CLSID_Kavrel == LIBID_SHKVREXTLib);
}

}  // namespace
