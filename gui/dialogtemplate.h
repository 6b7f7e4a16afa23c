// Dialog, control and menu templates as data: what a window holds, where
// (in dialog units) and with which texts, addressed by the numbers the
// program's windows and handlers use. The windows are built from them by
// Dialog (dialog.h).
#pragma once

#include <string>
#include <vector>

// A control with no number of its own (labels, frames, banners).
inline constexpr int noid = -1;
// The numbers of the two buttons that end a dialog the standard way.
inline constexpr int idok = 1;
inline constexpr int idcancel = 2;

enum class ControlKind {
  Label,
  Edit,
  Button,
  IconButton,  // a push button that shows the icon `resource`
  RadioButton,
  CheckBox,
  GroupBox,
  ProgressBar,
  ListView,  // report style: rows of texts under column headings
  Bitmap,    // shows the bitmap `resource`, scaled to its rectangle
};

// Control styles, combined with '|'.
namespace controlstyle {
inline constexpr unsigned readonly = 1u << 0;
inline constexpr unsigned autoscroll = 1u << 1;  // a single-line edit scrolls instead of refusing text
inline constexpr unsigned centred = 1u << 2;
inline constexpr unsigned password = 1u << 3;   // typed characters hidden
inline constexpr unsigned staticedge = 1u << 4;  // sunken border
inline constexpr unsigned multiline = 1u << 5;
inline constexpr unsigned vscroll = 1u << 6;
inline constexpr unsigned defaultbutton = 1u << 7;  // Enter presses it; no other button takes Enter
inline constexpr unsigned group = 1u << 8;          // first radio button of a group
inline constexpr unsigned singleselection = 1u << 9;
}  // namespace controlstyle

struct ControlTemplate {
  int id = noid;
  ControlKind kind = ControlKind::Label;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::string text;
  unsigned style = 0;
  int resource = 0;  // bitmap or icon number
  int buddy = noid;  // a label's button: the label's marked letter with Alt presses it
};

// Window styles, combined with '|'.
namespace windowstyle {
inline constexpr unsigned visible = 1u << 0;  // shown as soon as it is created
inline constexpr unsigned centred = 1u << 1;
inline constexpr unsigned minimizebox = 1u << 2;
inline constexpr unsigned systemmenu = 1u << 3;  // close box
inline constexpr unsigned modalframe = 1u << 4;
inline constexpr unsigned appwindow = 1u << 5;  // a window of its own on the task bar
}  // namespace windowstyle

struct DialogTemplate {
  int id = 0;
  std::string caption;
  std::string fontface;  // a leading '@' (vertical writing) is dropped; a missing face falls back
  int pointsize = 9;
  int width = 0, height = 0;  // dialog units
  unsigned style = 0;
  std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
  int id = 0;
  std::string text;
};
struct PopupTemplate {
  std::string text;
  std::vector<MenuItemTemplate> items;
};
struct MenuTemplate {
  int id = 0;
  std::vector<PopupTemplate> popups;
};

// The program's dialog templates. Null when there is none with that number.
const DialogTemplate* finddialogtemplate(int id);
// Every dialog template, in number order (the screenshot test walks them).
std::vector<const DialogTemplate*> alldialogtemplates();
// The program's menus. Null when there is none with that number.
const MenuTemplate* findmenutemplate(int id);
