// The menu model: pop-ups owned by their items, bitmaps counted by their users.
#include <gtest/gtest.h>

#include "shellext/menu.h"
#include "shellext/moduleresources.h"
#include "shellext/shkvrextresources.h"

namespace {

TEST(Menu, InsertsByPositionAndAppendsPastTheEnd) {
  HMENU built = CreatePopupMenu();
  EXPECT_TRUE(InsertMenuA(built, 5, MF_BYPOSITION | MF_STRING, 1, "one"));
  EXPECT_TRUE(InsertMenuA(built, 0, MF_BYPOSITION | MF_STRING, 0, "zero"));
  EXPECT_TRUE(InsertMenuA(built, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(InsertMenuA(built, 0xFFFFFFFF, MF_BYPOSITION | MF_STRING, 2, "two"));
  EXPECT_FALSE(InsertMenuA(built, 0, MF_STRING, 3, "by command"));  // by position only
  EXPECT_FALSE(InsertMenuA(built, 0, MF_BYPOSITION | MF_STRING, 3, nullptr));
  EXPECT_FALSE(InsertMenuA(nullptr, 0, MF_BYPOSITION | MF_STRING, 3, "x"));
  ASSERT_EQ(GetMenuItemCount(built), 4);
  EXPECT_EQ(built->items[0].text, "zero");
  EXPECT_EQ(built->items[1].kind, menuitemkind::separator);
  EXPECT_EQ(built->items[2].id, 1u);
  EXPECT_EQ(built->items[3].id, 2u);
  EXPECT_FALSE(InsertMenuA(built, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<std::uintptr_t>(built), "self"));
  DestroyMenu(built);
}

// Run under the address sanitizer, this shows a bitmap freed early or never.
TEST(Menu, ABitmapLivesWhileItsCreatorOrAnyItemUsesIt) {
  const bitmapresource* resource = findresource(shkvrextresources.bitmaps, IDB_MENUBITMAP);
  ASSERT_NE(resource, nullptr);
  moduleinstance instance{"/somewhere/shkvrext.so", &shkvrextresources};
  EXPECT_EQ(LoadBitmapA(&instance, 9999), nullptr);
  HBITMAP picture = LoadBitmapA(&instance, IDB_MENUBITMAP);
  ASSERT_NE(picture, nullptr);

  HMENU outer = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  InsertMenuA(inner, 0, MF_BYPOSITION | MF_STRING, 1, "child");
  EXPECT_TRUE(SetMenuItemBitmaps(inner, 0, MF_BYPOSITION, picture, picture));
  InsertMenuA(outer, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<std::uintptr_t>(inner), "pop-up");
  EXPECT_TRUE(SetMenuItemBitmaps(outer, 0, MF_BYPOSITION, picture, nullptr));
  EXPECT_FALSE(SetMenuItemBitmaps(outer, 1, MF_BYPOSITION, picture, nullptr));
  EXPECT_EQ(picture->references, 4u);
  EXPECT_TRUE(SetMenuItemBitmaps(outer, 0, MF_BYPOSITION, nullptr, nullptr));
  EXPECT_EQ(picture->references, 3u);

  EXPECT_TRUE(DeleteObject(picture));  // the creator is done; the child item still shows it
  EXPECT_EQ(inner->items[0].unchecked->width, 15);
  DestroyMenu(outer);  // destroys the pop-up and frees the bitmap with it
}

}  // namespace
