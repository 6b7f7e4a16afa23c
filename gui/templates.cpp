// The program's window templates: every control with its number, place (in
// dialog units), text and style.
#include <algorithm>

#include "gui/dialogtemplate.h"
#include "gui/resources.h"

namespace {

using K = ControlKind;
namespace cs = controlstyle;
namespace ws = windowstyle;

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
        {noid, K::Label, 278, 36, 43, 8, "&Extract All", cs::centred},
        {noid, K::Bitmap, 339, 7, 105, 14, "", 0, resource::banner},
        {923, K::Button, 380, 24, 30, 11, "&Help"},
        {901, K::Button, 413, 24, 31, 11, "&About"},
        {1031, K::ListView, 6, 46, 438, 31, ""},
        {1030, K::ListView, 6, 87, 438, 155, "", cs::singleselection},
        {noid, K::Label, 6, 244, 438, 11, "*rightclick filename for options"},
        {noid, K::Label, 209, 257, 233, 8, "Kavrel BETA: an edition for testing, not for everyday use"},
    },
};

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

const DialogTemplate* const dialogtemplates[] = {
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

const MenuTemplate* findmenutemplate(int id) { return id == entrymenu.id ? &entrymenu : nullptr; }

const DialogTemplate* finddialogtemplate(int id) {
  for (const DialogTemplate* dialog : dialogtemplates)
    if (dialog->id == id) return dialog;
  return nullptr;
}

std::vector<const DialogTemplate*> alldialogtemplates() {
  std::vector<const DialogTemplate*> all(std::begin(dialogtemplates), std::end(dialogtemplates));
  std::sort(all.begin(), all.end(),
            [](const DialogTemplate* a, const DialogTemplate* b) { return a->id < b->id; });
  return all;
}
