// The texts of the results, each with the place of its subject.
#include "engine/status.h"

#include <array>

namespace {

// Pairs a result with the text shown for it; the table below gives each result exactly one such
// entry.
struct statusentry {
  status result;
  std::string_view text;  // "%s" stands for the subject
};

// Indexed by the result's underlying value, so entry k must hold result k. A new result needs its
// text at the same place and the size raised, or the check below fails. wrongnamespassphrase and
// nopassphrase share one text.
constexpr std::array<statusentry, 37> statustexts{{
    {status::ok, ""},
    {status::entriesskipped, "Some entries were skipped"},
    {status::corruptdata, "Damaged compressed data in %s"},
    {status::readfailed, "Error reading %s"},
    {status::writefailed, "Unable to write %s"},
    {status::nomemory, "Memory Allocation Error [%s]"},
    {status::jobfailed, "Unexpected failure while coding [ %s ]"},
    {status::smallwindow, "Window of %s bytes is too small (at least 64)"},
    {status::badarchive, "Invalid Archive Format"},
    {status::badxmlheader, "Invalid Archive XML Header Format"},
    {status::truncatedarchive, "Archive %s is truncated or damaged"},
    {status::badmode, "Entry %s is neither stored nor compressed; skipped"},
    {status::unsafeentry, "Refused unsafe entry path [ %s ]"},
    {status::folderreplaced, "Refused entry [ %s ]: its folder was replaced during extraction"},
    {status::wrongpassphrase, "Wrong passphrase for %s; file skipped"},
    {status::wrongnamespassphrase, "Invalid Passphrase"},
    {status::nopassphrase, "Invalid Passphrase"},
    {status::filetoolarge, "File [ %s ] is 4 GB or larger and is skipped"},
    {status::datatoolarge, "Archive data would pass 4 GB; archive not written"},
    {status::totaltoolarge, "Files total %s bytes, over the 4 GB an archive holds; archive not written"},
    {status::inputchanged, "File %s changed while being archived; archive not written"},
    {status::tablefull, "Too many files: [ %s ] skipped"},
    {status::nametoolong, "Name or path of [ %s ] too long; skipped"},
    {status::folderunreadable, "Folder [ %s ] cannot be read; skipped"},
    {status::inputmissing, "Input [ %s ] does not exist; skipped"},
    {status::unstorablename, "Name [ %s ] holds a control character or a backslash, which an archive cannot give back; skipped"},
    {status::notutf8name, "Name [ %s ] is not UTF-8, which the XML header needs; skipped"},
    {status::nofolder, "Folder [ %s ] of the archive does not exist"},
    {status::nothingtoarchive, "None of the inputs exists; %s not written"},
    {status::noarchivename, "No archive named after %s"},
    {status::badheadername, "Header name %s is too short to give the data file name"},
    {status::emptypassphrase, "Empty passphrase given with -p:"},
    {status::longpassphrase, "Passphrase given with -p: is longer than 12 characters"},
    {status::misplacedword, "Option word %s stands after a name; option words come first"},
    {status::extraargument, "Argument %s after the archive is not used"},
    {status::viewwithoutextract, "Option word -v lists an archive only with -d or -de after it"},
    {status::unknownword, "Unknown option word %s"},
}};

// Checked at compile time: each entry sits at the index of its own result.
constexpr bool inorder() {
  for (std::size_t k = 0; k < statustexts.size(); ++k)
    if (static_cast<std::size_t>(statustexts[k].result) != k) return false;
  // The loop alone would accept a table ending before the last result; this ties the table's end
  // to unknownword.
  return statustexts.back().result == status::unknownword;
}
static_assert(inorder(), "one text per result, in the order of the results");

}  // namespace

std::string statustext(status result, std::string_view subject) {
  // at() throws std::out_of_range for a value outside the table rather than reading past it; the
  // text is copied so that it can be edited.
  std::string line(statustexts.at(static_cast<std::size_t>(result)).text);
  // Only the first "%s" is replaced. For corruptdata and subject "a.bin" this gives "Damaged
  // compressed data in a.bin". A text without "%s", such as "Invalid Archive Format" or ok's empty
  // one, comes back unchanged and the subject is dropped.
  if (std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, subject);
  return line;
}
