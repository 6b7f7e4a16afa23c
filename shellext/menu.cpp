// The menu model.
#include "shellext/menu.h"

#include <new>

namespace {

void releasebitmap(HBITMAP bitmap) {
  // Null is ignored. The bitmap is freed at its last reference.
  if (bitmap != nullptr && --bitmap->references == 0) delete bitmap;
}

// True when candidate is the menu itself or is reachable through its submenus. A cycle would make
// DestroyMenu recurse without end.
bool owns(HMENU menu, HMENU candidate) {
  if (menu == candidate) return true;
  for (const menuitem& item : menu->items)
    if (item.submenu != nullptr && owns(item.submenu, candidate)) return true;
  return false;
}

}  // namespace

HMENU CreateMenu() { return new (std::nothrow) menu; }
HMENU CreatePopupMenu() { return new (std::nothrow) menu; }

BOOL DestroyMenu(HMENU menu) {
  if (menu == nullptr) return 0;
  for (menuitem& item : menu->items) {
    // Items that are not pop-ups have a null submenu, which DestroyMenu returns 0 for.
    DestroyMenu(item.submenu);
    releasebitmap(item.unchecked);
    releasebitmap(item.checked);
  }
  delete menu;
  return 1;
}

BOOL InsertMenuA(HMENU menu, unsigned position, unsigned flags, std::uintptr_t item, const char* text) {
  if (menu == nullptr || (flags & MF_BYPOSITION) == 0) return 0;
  menuitem inserted;
  // A separator ignores text and item.
  if (flags & MF_SEPARATOR) {
    inserted.kind = menuitemkind::separator;
  } else {
    if (text == nullptr) return 0;
    inserted.text = text;
    if (flags & MF_POPUP) {
      inserted.kind = menuitemkind::popup;
      inserted.submenu = reinterpret_cast<HMENU>(item);
      // A submenu has one owner, and a menu cannot hold itself.
      if (inserted.submenu == nullptr || owns(inserted.submenu, menu)) return 0;
    } else {
      inserted.id = static_cast<unsigned>(item);
    }
  }
  // A position past the end appends.
  std::size_t at = position < menu->items.size() ? position : menu->items.size();
  try {
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(inserted));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

BOOL SetMenuItemBitmaps(HMENU menu, unsigned position, unsigned flags, HBITMAP unchecked, HBITMAP checked) {
  if (menu == nullptr || (flags & MF_BYPOSITION) == 0 || position >= menu->items.size()) return 0;
  menuitem& item = menu->items[position];
  // New references are taken before the old ones are dropped. Setting the same bitmap again, with
  // only the item's reference left (1), goes 2 then 1, not 0 and freed.
  if (unchecked != nullptr) ++unchecked->references;
  if (checked != nullptr) ++checked->references;
  releasebitmap(item.unchecked);
  releasebitmap(item.checked);
  item.unchecked = unchecked;
  item.checked = checked;
  return 1;
}

int GetMenuItemCount(HMENU menu) { return menu == nullptr ? -1 : static_cast<int>(menu->items.size()); }

HBITMAP createbitmap(const picture& image) {
  // The count starts at 1, the creator's reference.
  HBITMAP made = new (std::nothrow) bitmap;
  if (made == nullptr) return nullptr;
  try {
    made->bits.assign(image.bits.begin(), image.bits.end());
  } catch (const std::bad_alloc&) {
    delete made;
    return nullptr;
  }
  made->width = image.width;
  made->height = image.height;
  return made;
}

BOOL DeleteObject(HBITMAP bitmap) {
  if (bitmap == nullptr) return 0;
  releasebitmap(bitmap);
  return 1;
}
