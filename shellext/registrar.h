// Runs a module's registry script and registers its type library, against
// the classes root of the registry store.
#pragma once

#include <span>
#include <string>

#include "shellext/moduleresources.h"
#include "shellext/registrystore.h"

// Registration: a "ForceRemove" key is deleted with all below it before it is
// written; then every key is made and every value set, "%MODULE%" replaced
// by `modulepath`.
void registerscript(registrykey& classesroot, std::span<const registryrow> script, const std::string& modulepath);
// Removal: "NoRemove" keys stay; a "ForceRemove" key goes with all below it;
// any other key goes once no subkey is left in it (deepest first), else only
// the values the script sets in it go.
void unregisterscript(registrykey& classesroot, std::span<const registryrow> script);

// Writes TypeLib\{libid}\major.minor: its description, the locale and
// platform key naming the module's file, FLAGS and HELPDIR.
void registertypelibrary(registrykey& classesroot, const typelibrary& library, const std::string& modulepath);
// Removes that version's key, and the library's key once no version is left.
void unregistertypelibrary(registrykey& classesroot, const typelibrary& library);

// The key name of a type library's version: "1.0".
std::string typelibraryversion(const typelibrary& library);
