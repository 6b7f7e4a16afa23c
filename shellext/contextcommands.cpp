// The commands' tables.
#include "shellext/contextcommands.h"

#include "shellext/shellexecute.h"

namespace {

// Option words before the quoted paths, by command id, for an ordinary
// selection (and for ids 3 to 15 of any).
constexpr std::array<std::string_view, ordinarycommands> createoptions = {
    "-PROMPT ", "",         "-h1 ",     "",         "-c1 ",      "-m1 ",     "-d1 ",   "-SEL ",
    "-nc ",     "-h1 ",     "-h1 -c1 ", "-h1 -m1 ", "-h1 -d1 ", "-h1 -SEL ", "-h1 -nc ", "-xmlon "};
// Ids 0 to 2 of an archive selection: extract, extract without folders, view.
constexpr std::array<std::string_view, archivecommands> archiveoptions = {"", "-es ", "-v "};

constexpr std::array<std::string_view, ordinarycommands> ordinaryhelp = {
    "Open Kavrel GUI window for Archive Creation",
    "Create Kavrel archive with all compression features",
    "Create Kavrel Binary archive with external header as XML file ",
    "Create Kavrel archive with all compression features",
    "Create Kavrel archive using buffer less file compression",
    "Create Kavrel archive using buffer less stream compression",
    "Create Kavrel archive containing text and literal files ",
    "Create Kavrel archive using pre-defined compression methods based on file type",
    "Create Kavrel archive without compression - suitable for large multimedia files",
    "Create Kavrel binary archive with all compression features",
    "Create Kavrel binary archive using buffer less file compression",
    "Create Kavrel binary archive using buffer less stream compression",
    "Create Kavrel binary archive containing text and literal files ",
    "Create Kavrel binary archive using pre-defined compression methods based on file type",
    "Create Kavrel binary archive without compression - suitable for large multimedia files",
    "Create Kavrel XML file/folder structure only ",
};
constexpr std::array<std::string_view, archivecommands> archivehelp = {
    "Extract all files here",
    "Extract all files in folderless structure to /kavrel/",
    "View archive files/folders information to extract files fully or partially",
};

// The wide help texts are the ANSI ones widened byte by byte, which is the
// code page conversion for ASCII.
template <std::size_t count>
constexpr bool allascii(const std::array<std::string_view, count>& texts) {
  for (std::string_view text : texts)
    for (char c : text)
      if (static_cast<unsigned char>(c) > 0x7F) return false;
  return true;
}
static_assert(allascii(ordinaryhelp) && allascii(archivehelp));

}  // namespace

std::string_view menuname(std::string_view path) {
  std::size_t separator = path.rfind('/');
  if (separator == std::string_view::npos || separator == 0) return path;
  return path.substr(separator + 1);
}

int archivekind(std::string_view name) {
  if (name.ends_with(".kvz")) return kvzarchive;
  if (name.ends_with(".xml")) return xmlheader;
  if (name.ends_with(".ba")) return badatafile;
  return ordinaryselection;
}

int selectionkind(std::string_view firstpath) {
  std::string_view name = menuname(firstpath);
  return name.size() >= 4 ? archivekind(name) : ordinaryselection;
}

std::string commandparameters(unsigned id, int kind, const std::vector<std::string>& paths) {
  std::string first = quotedargument(paths.front());
  if (kind != ordinaryselection && id < archivecommands) {
    std::string parameters(archiveoptions[id]);
    parameters += kind == kvzarchive ? "-d " : "-de ";
    parameters += first;
    // The header of a ".ba" data file is its path with ".xml" appended. The
    // closing unmatched quote opens quoting that the string's end closes, so
    // the program still receives one argument: the path and ".xml".
    if (kind == badatafile) parameters += ".xml\"";
    return parameters;
  }
  std::string parameters(createoptions[id]);
  if (kind != ordinaryselection) return parameters + first;
  for (const std::string& path : paths) parameters += quotedargument(path) + " ";
  return parameters;
}

std::string_view helptext(int kind, std::size_t id) {
  if (kind == ordinaryselection) return id < ordinaryhelp.size() ? ordinaryhelp[id] : std::string_view();
  return id < archivehelp.size() ? archivehelp[id] : std::string_view();
}
