// What the context menu offers and what each command starts: the archive
// kind of a selection, the parameter strings for the dialog program, and
// the help texts. Pure functions of the selection, apart from the objects.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* dialogprogram = "kavrel";

// Archive kinds of a selection.
constexpr int ordinaryselection = 0;
constexpr int kvzarchive = 1;
constexpr int xmlheader = 2;
constexpr int badatafile = 3;

constexpr unsigned ordinarycommands = 16;  // ids 0 to 15
constexpr unsigned archivecommands = 3;    // ids 0 to 2

constexpr std::array<const char*, 6> compresstypes = {"Normal", "BufferLess(File)", "BufferLess(Stream)",
                                                      "Text",   "Selective",        "Store"};

// The name of `path` for the menu: what follows its last '/', or the whole
// path when there is none or it is the first character.
std::string_view menuname(std::string_view path);
// 1 for a name ending in ".kvz", 2 ".xml", 3 ".ba" (case counts), else 0.
int archivekind(std::string_view name);
// The kind whose menu a selection gets: the archive kind of the first path's
// menu name when that has at least 4 characters, else ordinary.
int selectionkind(std::string_view firstpath);

// The parameter string of command `id` (at most 15) for a selection of kind
// `kind` holding `paths` (at least one). Each path is quoted so that the
// program receives it as one argument whatever it holds.
std::string commandparameters(unsigned id, int kind, const std::vector<std::string>& paths);

// The help text of command `id` in the menu of `kind`; empty for an id
// without one.
std::string_view helptext(int kind, std::size_t id);
