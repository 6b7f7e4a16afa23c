// The create road: names the archive, indexes the input files and folders
// into its `filetable`, stores identical files once, chooses each file's
// method ("-SEL"), writes the data section and hands over to the header
// writer. It reports only to the host its create run is made with. Its
// state lives in that run, which its caller makes, so one process can run
// it again and again, and two runs at the same time. The road's steps are in files by role: naming and folder search
// (inputsearch.cpp), duplicates (duplicates.cpp), the "-SEL" policy
// (methodpolicy.cpp), the data section (datasection.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "archive/roadrun.h"
#include "engine/status.h"

struct filestatus;
class folderhandle;
class inputfiles;
class workfile;

class createrun : public roadrun {
 public:
  // Reports to `host`, which must outlive the run.
  createrun(enginehost& host, const archivesettings& options);
  ~createrun();

  // Runs the road once. arguments[0] is the archive argument, the rest are
  // inputs (relative paths are taken from the current folder). Returns ok,
  // entriesskipped (an input was skipped after its message), or the result
  // that ended the run after its message; then no file of the run is left
  // behind, and an archive that was there is as it was. An input that is
  // not, when it is read, the file indexing found (another file, or the
  // same with another size or modification time, or content that differs
  // from what duplicate detection read) ends the run with inputchanged.
  status run(std::span<const std::string> arguments);

  // Asked by the dialog program: a protected archive gets its entry records
  // scrambled with the names key as well (header protection 2), while each
  // entry keeps the per-file protection of the options.
  bool scramblenames = false;
  // Set, a run names a missing archive folder as such, and writes no
  // archive when none of its inputs exists: an archive of nothing is not
  // what a command asked for. Unset, such runs end as the dialog program's
  // do (no work file can be made in a missing folder; an archive of no
  // files is written).
  bool strictinputs = false;

  // The run's state, as the run leaves it.
  fileslots filetable;
  std::uint32_t foldercount = 0;  // folders met: folder arguments and every sub-folder searched
  std::uint64_t totalsize = 0;    // sum of the filesize of all entries
  std::string archivename;        // the archive being created, as named
  std::string archivefolder;      // absolute folder of the archive; base of stored paths
  archiveheader createheader;
  std::uint32_t filecount() const { return filetable.size(); }

 private:
  // Naming and folder search.
  void addfolderargument(const std::string& argument, const filestatus& found);
  status searchfolder(const folderhandle& folder, std::uint32_t root, const std::string& below);
  // Adds one file: `name` and `folder` as the entry keeps them, `source` its
  // path for messages, `root` and `below` where it is read from.
  void addfile(std::string name, const std::string& folder, const std::string& source, std::uint32_t root,
               std::string below, const filestatus& found, hostpoint countpoint);
  void addargumentfile(const std::string& argument, const filestatus& found);
  // Writes the data section into `data` and closes it; `shownname` names
  // it in messages.
  status writedatasection(workfile& data, const std::string& shownname);
  // Shows why an input is left out; the run goes on.
  void skip(status reason, std::string_view subject);

  const archivesettings& options_;
  std::unique_ptr<inputfiles> inputs_;  // where each filetable entry is read from
  std::vector<std::string> ownfiles_;   // files of this run's own making, never taken as inputs
  bool skipped_ = false;
};

// The name kept for a file named on the command line, given its resolved
// folder and bare name: below `base` the folders under it joined by '\' in
// front of the name ("sub\a.txt"); elsewhere the bare name.
std::string entryname(std::string_view filefolder, std::string_view name, std::string_view base);

// The stored form of an absolute folder: its part below the deepest folder
// it shares with `base`, between backslashes; "\" for `base` itself (and for
// a folder above it), "\sub\" for base/sub.
std::string relativepath(std::string_view path, std::string_view base);
// The folders of that part, one by one.
std::vector<std::string_view> storedfolders(std::string_view path, std::string_view base);

// Marks every later identical file as a copy of the first (its identity the
// first's index, whose identity becomes files + 2, the data stored there).
// `inputs` are where the entries' data is read from, by index; the first of
// each group of copies keeps the hash of its content there, and small files
// read keep their content there for their coding. A file that cannot be
// read is never a copy. Shows `host` its count and pauses there. With a
// crew, its workers read and hash the files ahead; the outcome is the same.
void findduplicates(fileslots& filetable, inputfiles& inputs, enginehost& host, workcrew* crew = nullptr);

// The "-SEL" policy for one entry: by the class of its type and its size,
// normal coding, coding without probability, storing, or the options' own
// method. The text flag is never changed.
void selectmethod(fileentry& entry);
