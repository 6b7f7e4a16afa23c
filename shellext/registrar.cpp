// The registrar.
#include "shellext/registrar.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view modulemarker = "%MODULE%";
// The platform key under a type library's locale, as "win32" is on the other platform.
constexpr const char* typelibraryplatform = "linux64";

// Copies the text between markers and puts the module path in place of each one; once find gives
// npos, substr takes the rest. Example: "%MODULE%,0" with path "/a/s.so" appends "", then
// "/a/s.so", then ",0" from position 8.
std::string replacemodule(std::string_view text, const std::string& modulepath) {
  std::string result;
  for (std::size_t at = 0;;) {
    std::size_t found = text.find(modulemarker, at);
    result.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return result;
    result.append(modulepath);
    at = found + modulemarker.size();
  }
}

// A key may appear on several rows; the first of its rows whose flag is not none decides the flag
// for every row of that key.
keyflag flagofkey(std::span<const registryrow> script, std::string_view key) {
  for (const registryrow& row : script)
    if (row.key == key && row.flag != keyflag::none) return row.flag;
  return keyflag::none;
}

// The part before the last '/': "/a/b.so" gives "/a", "/b.so" keeps the root "/", and a name with
// no '/' gives an empty folder.
std::string folderof(const std::string& file) {
  std::size_t separator = file.rfind('/');
  return separator == std::string::npos ? std::string() : file.substr(0, separator == 0 ? 1 : separator);
}

}  // namespace

void registerscript(registrykey& classesroot, std::span<const registryrow> script, const std::string& modulepath) {
  // Keys already force-removed in this run, so a later row of the same key does not delete the
  // values that earlier rows wrote.
  std::vector<std::string_view> cleared;
  for (const registryrow& row : script) {
    if (row.flag == keyflag::forceremove && std::find(cleared.begin(), cleared.end(), row.key) == cleared.end()) {
      deletekey(classesroot, row.key);
      cleared.push_back(row.key);
    }
    // Makes any missing parent keys too, so rows need not list parents before their children.
    registrykey& made = createkey(classesroot, row.key);
    if (row.valuename != nullptr) made.values[row.valuename] = replacemodule(row.value, modulepath);
  }
}

void unregisterscript(registrykey& classesroot, std::span<const registryrow> script) {
  std::vector<std::string_view> done;
  // Walking the rows backwards meets a key listed after its parent first, so the parent's subkeys
  // are gone before its own emptiness is checked.
  for (auto row = script.rbegin(); row != script.rend(); ++row) {
    // Each key is judged once, at its last row in the script.
    if (std::find(done.begin(), done.end(), row->key) != done.end()) continue;
    done.push_back(row->key);
    keyflag flag = flagofkey(script, row->key);
    if (flag == keyflag::noremove) continue;
    registrykey* key = findkey(classesroot, row->key);
    if (key == nullptr) continue;
    // A key that still has subkeys, whoever made them, stays and loses only the values the script
    // names for it.
    if (flag == keyflag::forceremove || key->subkeys.empty()) {
      deletekey(classesroot, row->key);
      continue;
    }
    for (const registryrow& each : script)
      if (each.key == row->key && each.valuename != nullptr) {
        auto value = key->values.find(std::string_view(each.valuename));
        if (value != key->values.end()) key->values.erase(value);
      }
  }
}

std::string typelibraryversion(const typelibrary& library) {
  char text[16];
  // Both parts print in hexadecimal: major 10, minor 2 give "a.2".
  std::snprintf(text, sizeof text, "%x.%x", library.majorversion, library.minorversion);
  return text;
}

void registertypelibrary(registrykey& classesroot, const typelibrary& library, const std::string& modulepath) {
  std::string versionkey = "TypeLib\\" + guidtext(library.libid) + "\\" + typelibraryversion(library);
  registrykey& version = createkey(classesroot, versionkey);
  version.values[""] = std::string(library.helpstring);
  char locale[16];
  // The locale is hexadecimal too: 1033 gives "409", 0 gives "0".
  std::snprintf(locale, sizeof locale, "%x", library.locale);
  createkey(version, std::string(locale) + "\\" + typelibraryplatform).values[""] = modulepath;
  createkey(version, "FLAGS").values[""] = std::string(1, '0');  // not = "0": g++ 12 warns wrongly there
  createkey(version, "HELPDIR").values[""] = folderof(modulepath);
}

void unregistertypelibrary(registrykey& classesroot, const typelibrary& library) {
  std::string librarykey = "TypeLib\\" + guidtext(library.libid);
  registrykey* key = findkey(classesroot, librarykey);
  if (key == nullptr) return;
  // Erasing by name is a no-op when that version is absent; the lookup ignores ASCII case like
  // every key lookup.
  key->subkeys.erase(typelibraryversion(library));
  if (key->subkeys.empty()) deletekey(classesroot, librarykey);
}
