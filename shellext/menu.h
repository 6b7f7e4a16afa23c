// Menus and menu bitmaps as a small model that a shell builds, hands to an
// extension to fill, and reads back. A bitmap is counted: its creator holds
// one reference and every menu item that shows it holds one, so it lives
// until neither uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shellext/com.h"
#include "shellext/picture.h"

struct bitmap {
  ULONG references = 1;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;  // laid out as a picture's
};
using HBITMAP = bitmap*;

struct menu;
using HMENU = menu*;

enum class menuitemkind { string, separator, popup };

struct menuitem {
  menuitemkind kind = menuitemkind::string;
  unsigned id = 0;           // string items
  std::string text;          // string and pop-up items
  HMENU submenu = nullptr;   // pop-up items; owned by this item
  HBITMAP unchecked = nullptr;
  HBITMAP checked = nullptr;
};

struct menu {
  std::vector<menuitem> items;
};

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MF_BYPOSITION = 0x0400;
constexpr unsigned MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu with its submenus and drops the items' bitmap references.
BOOL DestroyMenu(HMENU menu);
// Inserts an item before the one at `position` (by position only; a position
// past the end appends). With MF_POPUP, `item` is the submenu, which the new
// item then owns; otherwise it is the command id. FALSE, inserting nothing,
// for a null menu or text, a position not given by position, or a submenu that
// holds the menu.
BOOL InsertMenuA(HMENU menu, unsigned position, unsigned flags, std::uintptr_t item, const char* text);
// Shows `unchecked` and `checked` (either may be none) beside the item at
// `position`; the item takes a reference to each.
BOOL SetMenuItemBitmaps(HMENU menu, unsigned position, unsigned flags, HBITMAP unchecked, HBITMAP checked);
int GetMenuItemCount(HMENU menu);

// A new bitmap holding a copy of `image`, with one reference.
HBITMAP createbitmap(const picture& image);
// Drops one reference; the bitmap is freed with the last.
BOOL DeleteObject(HBITMAP bitmap);
