// Resources of a component module: data compiled into the library and found
// by id through the module's instance, as the registrar and the menu code
// expect them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shellext/com.h"
#include "shellext/menu.h"
#include "shellext/picture.h"

// One row of a registry script: `key` relative to the classes root, with
// '\' between its parts. `valuename` null sets no value, "" the key's
// default value; "%MODULE%" in `value` stands for the module's file path.
enum class keyflag { none, noremove, forceremove };
struct registryrow {
  std::string_view key;
  const char* valuename;
  std::string_view value;
  keyflag flag;
};

struct coclassdescription {
  std::string_view name;
  std::string_view helpstring;
  CLSID clsid;
  IID defaultinterface;
};

struct typelibrary {
  GUID libid;
  std::string_view name;
  std::string_view helpstring;
  unsigned short majorversion;
  unsigned short minorversion;
  unsigned locale;
  std::string_view imports;  // the type library it imports
  coclassdescription coclass;
};

struct versionvalue {
  std::string_view name;
  std::string_view value;
};

struct bitmapresource {
  unsigned id;
  picture image;
};
struct iconresource {  // an icon group of one image
  unsigned id;
  picture image;
};
struct stringresource {
  unsigned id;
  std::string_view text;
};
struct registryscriptresource {
  unsigned id;
  std::span<const registryrow> rows;
};
struct typelibraryresource {
  unsigned id;
  typelibrary library;
};
struct versionresource {
  unsigned id;
  std::span<const versionvalue> values;
};

struct moduleresources {
  std::span<const registryscriptresource> registryscripts;
  std::span<const typelibraryresource> typelibraries;
  std::span<const bitmapresource> bitmaps;
  std::span<const iconresource> icons;
  std::span<const stringresource> strings;
  std::span<const versionresource> versions;
};

// The resource of `id` in `list`; null when there is none.
template <typename resource>
const resource* findresource(std::span<const resource> list, unsigned id) {
  for (const resource& each : list)
    if (each.id == id) return &each;
  return nullptr;
}

// A loaded module: its file and its resources.
struct moduleinstance {
  std::string path;  // absolute
  const moduleresources* resources = nullptr;
};
using HINSTANCE = const moduleinstance*;

// A new bitmap made from bitmap resource `id` of `instance`, with one
// reference; null when there is no such resource.
HBITMAP LoadBitmapA(HINSTANCE instance, unsigned id);
