// The program's window templates: every control with its number, place (in
// dialog units), text and style.
#include <algorithm>

#include "gui/dialogtemplate.h"
#include "gui/resources.h"

namespace {

using K = ControlKind;
namespace cs = controlstyle;
namespace ws = windowstyle;

// The main window, 441 by 256 dialog units. Control numbers are unique only within one template:
// 905 is the Author field here, but the progress window, the passphrase prompt, the information
// window and the overwrite prompt each use 905 for a field of their own. Each label under an icon
// button ends with that button's number (915, 921, 920, 922, 923). The radio buttons form three
// runs, each opened by cs::group: 906–908, 909–914 and 918–919. In "Save logfile && exit", the
// doubled ampersand shows one ampersand rather than marking an access letter.
const DialogTemplate mainwindow{
    resource::mainwindow,
    "Kavrel BETA",
    "Arial Unicode MS",
    9,
    441,
    256,
    ws::minimizebox | ws::systemmenu | ws::appwindow,
    {
        {noid, K::Bitmap, 7, 10, 106, 15, "", 0, resource::banner},
        {915, K::IconButton, 254, 13, 35, 25, "", 0, resource::createicon},
        {921, K::IconButton, 290, 13, 35, 25, "", 0, resource::extracticon},
        {920, K::IconButton, 326, 13, 35, 25, "", 0, resource::viewicon},
        {922, K::IconButton, 362, 13, 35, 25, "", 0, resource::helpicon},
        {923, K::IconButton, 398, 13, 35, 25, "", 0, resource::abouticon},
        {noid, K::Label, 254, 40, 35, 8, "&Create", cs::centred, 0, 915},
        {noid, K::Label, 290, 40, 35, 8, "&Extract", cs::centred, 0, 921},
        {noid, K::Label, 326, 40, 35, 8, "&View", cs::centred, 0, 920},
        {noid, K::Label, 362, 40, 35, 8, "&Help", cs::centred, 0, 922},
        {noid, K::Label, 398, 40, 35, 8, "&About", cs::centred, 0, 923},
        // The field labels have room for a second line: faces that stand in
        // for the one named are wider.
        {noid, K::Label, 13, 66, 76, 17, "Select Files/Folders..."},
        {902, K::Edit, 91, 69, 252, 13, "", cs::autoscroll},
        {900, K::Button, 346, 70, 33, 11, "Files..."},
        {901, K::Button, 384, 70, 35, 11, "Folders..."},
        {noid, K::Label, 12, 84, 77, 17, "Path to Create / Extract..."},
        {903, K::Edit, 91, 85, 290, 12, ""},
        {904, K::Button, 385, 85, 33, 11, "&Browse."},
        {noid, K::GroupBox, 7, 106, 270, 100, "Create  Archive Options"},
        {noid, K::Label, 22, 124, 27, 8, "Author"},
        {905, K::Edit, 51, 122, 98, 12, "", cs::autoscroll},
        {1040, K::CheckBox, 195, 122, 74, 11, "Encrypt Filenames"},
        {noid, K::GroupBox, 22, 141, 87, 57, "Header"},
        {906, K::RadioButton, 30, 154, 75, 10, "Internal", cs::group},
        {907, K::RadioButton, 30, 167, 75, 10, "External"},
        {908, K::RadioButton, 30, 180, 77, 10, "File Structure only"},
        {noid, K::GroupBox, 147, 141, 119, 57, "Compression  Type"},
        {909, K::RadioButton, 153, 154, 55, 10, "Normal ", cs::group},
        {910, K::RadioButton, 153, 167, 59, 10, "Bufferless (F)"},
        {911, K::RadioButton, 153, 180, 59, 10, "Bufferless(S)"},
        {912, K::RadioButton, 213, 154, 50, 10, "Text"},
        {913, K::RadioButton, 213, 167, 50, 10, "Selective"},
        {914, K::RadioButton, 213, 180, 50, 10, "Store"},
        {noid, K::GroupBox, 292, 106, 142, 27, "Extract Type"},
        {918, K::RadioButton, 302, 117, 50, 10, "/here", cs::group},
        {919, K::RadioButton, 362, 117, 50, 10, "/kavrel"},
        {noid, K::GroupBox, 292, 137, 142, 33, "Filter Files"},
        {916, K::Edit, 302, 150, 122, 12, "", cs::autoscroll},
        {noid, K::GroupBox, 292, 175, 142, 31, "Passphrase "},
        {917, K::Edit, 302, 188, 122, 12, "", cs::password | cs::autoscroll},
        {924, K::Edit, 7, 219, 366, 30, "", cs::multiline | cs::vscroll},
        {idok, K::IconButton, 390, 219, 29, 19, "", 0, resource::saveexiticon},
        {noid, K::Label, 378, 239, 53, 16, "Save logfile && exit", cs::centred},
    },
};

// The progress window that the session's hooks write to: 905 is the file line, 924 the count line,
// 1003 the total bar, 1004 the file bar, 1006 the step bar and 923 Pause. Its caption starts
// empty. SetCaption sets it, and SetTotalProgress replaces it with "<percent>% complete".
// Renumbering a control here means renumbering it in those hooks too.
const DialogTemplate progresswindow{
    resource::progresswindow,
    "",
    "Arial Unicode MS",
    9,
    203,
    142,
    ws::visible | ws::centred | ws::minimizebox | ws::systemmenu | ws::modalframe,
    {
        {noid, K::Bitmap, 91, 7, 105, 14, "", 0, resource::banner},
        {924, K::Edit, 16, 27, 172, 12, "", cs::readonly | cs::autoscroll},
        {1003, K::ProgressBar, 15, 42, 172, 7, ""},
        {noid, K::GroupBox, 7, 54, 189, 49, ""},
        {905, K::Edit, 17, 62, 170, 12, "", cs::readonly | cs::autoscroll},
        {1004, K::ProgressBar, 14, 74, 172, 7, ""},
        {1006, K::ProgressBar, 15, 87, 172, 7, ""},
        {923, K::Button, 117, 109, 38, 11, "&Pause", cs::defaultbutton},
        {idcancel, K::Button, 158, 109, 38, 11, "&Cancel"},
        {917, K::Edit, 7, 123, 189, 12, "", cs::autoscroll | cs::staticedge},
    },
};

// The passphrase question, with a password field numbered 905. The "(max 12 chars)" label is only
// text, since the field's entry carries no length limit.
const DialogTemplate passphraseprompt{
    resource::passphraseprompt,
    "File is passphrase protected",
    "Arial Unicode MS",
    9,
    159,
    75,
    ws::centred | ws::systemmenu | ws::modalframe,
    {
        {noid, K::Label, 13, 10, 64, 8, "Passphrase"},
        {905, K::Edit, 14, 21, 126, 12, "", cs::password | cs::autoscroll},
        {noid, K::Label, 93, 34, 51, 10, "(max 12 chars)"},
        {idok, K::Button, 63, 49, 37, 11, "&OK", cs::defaultbutton},
        {idcancel, K::Button, 102, 49, 37, 11, "&Cancel"},
    },
};

// The information window. Single-entry extraction reads field 905 as the extract-to folder; when
// it is empty, the entry goes under the archive's own extraction folder. 1030 is the entry list,
// where one row at a time can be selected, and 1031 is a list 31 units high above it.
const DialogTemplate infowindow{
    resource::infowindow,
    "Kavrel Archive Information",
    "Arial Unicode MS",
    9,
    451,
    274,
    ws::visible | ws::minimizebox | ws::systemmenu,
    {
        {noid, K::GroupBox, 6, 7, 193, 28, "Extract to"},
        {905, K::Edit, 10, 17, 97, 12, "", cs::autoscroll},
        {900, K::Button, 109, 18, 85, 11, "&Change extract path..."},
        {noid, K::GroupBox, 204, 7, 76, 28, "Extract Type"},
        {918, K::RadioButton, 210, 18, 29, 10, "/here", cs::group},
        {919, K::RadioButton, 241, 18, 37, 10, "/kavrel"},
        {922, K::IconButton, 282, 10, 35, 25, "", 0, resource::extracticon},
        {noid, K::Label, 278, 36, 43, 8, "&Extract All", cs::centred, 0, 922},
        {noid, K::Bitmap, 339, 7, 105, 14, "", 0, resource::banner},
        {923, K::Button, 380, 24, 30, 11, "&Help"},
        {901, K::Button, 413, 24, 31, 11, "&About"},
        {1031, K::ListView, 6, 46, 438, 31, ""},
        {1030, K::ListView, 6, 87, 438, 155, "", cs::singleselection},
        {noid, K::Label, 6, 244, 438, 11, "*rightclick filename for options"},
        {noid, K::Label, 209, 257, 233, 8, "Kavrel BETA: an edition for testing, not for everyday use"},
    },
};

// The about box, at size 10 in a face whose name is given with a leading '@'. The other templates
// use size 9, or 8 for the overwrite prompt.
const DialogTemplate aboutbox{
    resource::aboutbox,
    "About",
    "@Arial Unicode MS",
    10,
    227,
    97,
    ws::centred | ws::systemmenu | ws::modalframe,
    {
        {noid, K::Bitmap, 7, 15, 105, 8, "", 0, resource::banner},
        {noid, K::Bitmap, 128, 15, 92, 8, "", 0, resource::aboutbanner},
        {noid, K::GroupBox, 7, 23, 213, 44, ""},
        {noid, K::Label, 14, 34, 199, 10, "Kavrel BETA, an edition for testing",
         cs::centred},
        {noid, K::Label, 14, 48, 199, 10, "Updates come with new releases of Kavrel",
         cs::centred},
        {idok, K::Button, 141, 73, 33, 14, "OK", cs::defaultbutton},
        {idcancel, K::Button, 178, 73, 32, 14, "Cancel"},
    },
};

// The overwrite prompt. The read-only field 905 sits above the question, and the answers are 923
// Yes to All, 922 Yes, 920 No and 900 No to All. Yes to All sits one unit lower than the other
// three (53 against 52).
const DialogTemplate overwriteprompt{
    resource::overwriteprompt,
    "Kavrel Alert !",
    "MS Sans Serif",
    8,
    223,
    81,
    ws::centred | ws::systemmenu | ws::modalframe,
    {
        {905, K::Edit, 7, 14, 209, 18, "", cs::readonly | cs::centred},
        {noid, K::Label, 7, 38, 209, 8, "This File Exists. Do you want to replace file ? ", cs::centred},
        {923, K::Button, 7, 53, 50, 14, "Yes to All"},
        {922, K::Button, 60, 52, 50, 14, "Yes"},
        {920, K::Button, 113, 52, 50, 14, "No"},
        {900, K::Button, 165, 52, 51, 14, "No to All"},
    },
};

// The only templates that finddialogtemplate and alldialogtemplates can return: a window left out
// of this list is never found by its number.
const DialogTemplate* const dialogtemplates[] = {
    &mainwindow,
    &progresswindow,
    &passphraseprompt,
    &infowindow,
    &aboutbox,
    &overwriteprompt,
};

// The information window's menu of single-entry commands.
const MenuTemplate entrymenu{
    resource::entrymenu,
    {
        {"Extract All",
         {
             {32773, "Extract file"},
             {32774, "Extract all files in folder"},
             {32775, "Extract all files in folder and subfolders"},
             {32776, "Run !"},
         }},
    },
};

}  // namespace

// Only one menu exists, so any other number gives null. Its commands 32773 to 32776 are what
// TrackPopupMenu returns for a chosen item, which leaves 0 for a dismissed menu.
const MenuTemplate* findmenutemplate(int id) { return id == entrymenu.id ? &entrymenu : nullptr; }

// A linear search in the array's order: if two templates share a number the earlier one wins, and
// an unknown number gives null.
const DialogTemplate* finddialogtemplate(int id) {
  for (const DialogTemplate* dialog : dialogtemplates)
    if (dialog->id == id) return dialog;
  return nullptr;
}

// Each call returns a fresh copy sorted by ascending number, whatever the array's order. std::sort
// is not stable, so templates with equal numbers may come in either order.
std::vector<const DialogTemplate*> alldialogtemplates() {
  std::vector<const DialogTemplate*> all(std::begin(dialogtemplates), std::end(dialogtemplates));
  std::sort(all.begin(), all.end(),
            [](const DialogTemplate* a, const DialogTemplate* b) { return a->id < b->id; });
  return all;
}
