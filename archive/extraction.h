// The two roads that read an archive back: "-d" for a binary archive and
// "-de" for an XML header with its data file. Each lists its entries ("-v")
// or restores them below the archive's folder (or a folder the caller
// names), never outside it. One entry that a listing gave can be restored
// on its own the same way. They report only to the host their extraction
// run is made with and return to their caller; their state lives in that
// run, which the caller makes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/entrypath.h"
#include "archive/filetable.h"
#include "archive/roadrun.h"
#include "engine/packedstream.h"
#include "engine/status.h"

struct aheadentry;
struct archivereader;
struct extractionahead;
class folderchain;
class folderhandle;
class workfile;

class extractrun : public roadrun {
 public:
  // Reports to `host`, which must outlive the run. The options are the
  // caller's: a passphrase the run asks for is kept there.
  extractrun(enginehost& host, archivesettings& options);
  ~extractrun();

  // The "-d" road on the binary archive at `archivepath`.
  status extractarchive(const std::string& archivepath);
  // The "-de" road: `headerpath` names the XML header, `datapath` its data
  // file (not opened when only listing).
  // Each returns ok, entriesskipped (an entry was skipped after its
  // message), or the result that ended the road after its message; an empty
  // or wrong names passphrase ends it with nopassphrase or
  // wrongnamespassphrase.
  status extractxmlarchive(const std::string& headerpath, const std::string& datapath);

  // Restores one entry as a listing of the archive gave it, with every check
  // of the roads: its stored path and name must stay below the folder, its
  // folders are made and entered without following links, the file is
  // written under a staging name and moved into place when complete, with
  // the entry's times, a protected entry's passphrase is checked.
  // `datapath` is the file that holds the data: the archive, or the data
  // file of an XML header. With `ownname` the file goes directly into the
  // base folder under that name, replacing one that is there without a
  // question. Returns ok when the entry was written (or the overwrite
  // answer was no), else the reason after its message.
  status extractlisted(const fileentry& entry, const std::string& datapath, const std::string& ownname = {});

  // The folder targets are restored below; empty for the folder of the
  // archive (or of the XML header). A relative folder is taken from the
  // current folder; it is made, with any missing folder above it, before
  // the first entry is restored.
  std::string basefolder;

  // The run's state.
  archiveheader openheader;  // the header of the archive being read
  fileentry currententry;    // the entry being listed or extracted
  overwriteanswer overwritestate = overwriteanswer::Yes;  // the last answer to the overwrite question

 private:
  // Reads the next entry, showing its messages to the host it is given.
  using entryreader = std::function<status(fileentry&, enginehost&)>;
  // Reads every entry with `readnext` and lists or restores it.
  status extractentries(const entryreader& readnext);
  // The same with a crew: entries are read ahead of their turn and, as far
  // as no question comes first, their data restored by jobs into staging
  // files, each in the deepest of its target's folders there already. At
  // its turn each entry's calls are passed on, its folders made and its
  // file placed, exactly as without workers.
  status extractahead(const entryreader& readnext, extractionahead& work);
  // Reads the next entry ahead; false when it could not be read.
  bool prepare(const entryreader& readnext, extractionahead& work, aheadentry& ahead);
  void finishahead(std::uint32_t index, aheadentry& ahead, workcrew& crew);
  // Whether the staging file of an entry read ahead can be moved into the
  // target's folder now held: it lies in a folder on the way, below which
  // every folder is one the run made.
  bool reaches(const aheadentry& ahead) const;
  // The steps for the entry in currententry, the index-th of the archive.
  void extractone(std::uint32_t index);
  // Its steps before anything is touched: the filter, the listing, where it
  // goes. Nothing when no more is done for it (the reason said to `shown`).
  std::optional<entrytarget> planentry(enginehost& shown);
  // Refuses an entry neither stored nor compressed, after its message.
  bool knownmode(enginehost& shown);
  // The folder targets lie below: basefolder, else the folder of the
  // archive at `archivepath`.
  std::string basefor(const std::string& archivepath) const;
  // Makes `base` and any missing folder above it, and holds it (not for a
  // listing); the reason it cannot, after its message.
  status makebase(const std::string& base);
  // Holds the target's folders below the base, making the missing ones;
  // false (after its message) when a part is a link or cannot be made.
  bool enterfolders(const entrytarget& target);
  // Says which entry is about to be written ("-d" or "-de" wording).
  void announce(std::uint32_t index);
  // The target's path, for messages and questions.
  std::string shownpath(const entrytarget& target) const;
  // Writes currententry into the folder held for it (asking first, when
  // `ask`, if the target exists); ok, or the reason it was not written
  // after its message.
  status writetarget(const entrytarget& target, bool ask);
  // Asks when the target exists; true when the file there is kept.
  // `there` says whether a file is there.
  bool keepexisting(const entrytarget& target, bool& there);
  // Whether `name` may stand in `folder`: in a folder the run made, only
  // what the run placed there does, and nobody needs to look.
  bool mightexist(const folderhandle& folder, const std::string& name) const;
  bool mayoverwrite(const std::string& targetpath);
  // Checks the entry's data (preparedata) and makes the staging file in the
  // target's folder; ok, or the reason after its message.
  status stagedata(const entrytarget& target, unpackvalues& values, std::uint64_t& position, workfile& staged,
                   bool replacing);
  // Makes the staging file in the target's folder, to replace a file there
  // when `replacing`; the reason it cannot, after its message.
  status makestaged(const entrytarget& target, workfile& staged, bool replacing);
  // Finds the entry's data and, for a protected compressed entry, checks
  // the passphrase against the record ahead of it (asking `asked` when none
  // is known) and sets the key; then `position` is where its data begins.
  // Gives the reason it cannot be restored, not yet shown: truncatedarchive
  // (the archive's fault) or wrongpassphrase.
  status preparedata(unpackvalues& values, std::uint64_t& position, enginehost& asked);
  // Whether restoring the entry would ask for the passphrase.
  bool needspassphrase() const;
  // Reads the entries' data from the file at `path` from now on (none
  // for a listing); false when it cannot be opened.
  bool usedata(const std::string& path);
  // Gives a restored file the entry's times and moves it into place, once
  // its folders are seen to be the ones the run holds; says what became of
  // the entry.
  status finishtarget(status restored, workfile& staged, const entrytarget& target);
  // Shows `shown` why the entry is left out; the road goes on.
  void skip(status reason, std::string_view subject, enginehost& shown);
  void skip(status reason, std::string_view subject) { skip(reason, subject, host_); }
  void skipped() { skipped_ = true; }
  status finished() const { return skipped_ ? status::entriesskipped : status::ok; }

  archivesettings& options_;
  extractroad road_ = extractroad::archive;
  std::unique_ptr<folderchain> folders_;    // the base and the folders of the entry at its turn
  std::unique_ptr<folderchain> lookahead_;  // the base and the folders of an entry read ahead
  std::string archivepath_;  // named in messages about the archive's data, and read by jobs
  std::unique_ptr<archivereader> data_;  // the entries' data, read on this thread
  // The folders the run made (by device and inode), with the names it placed in each.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::unordered_set<std::string>> ownfolders_;
  bool skipped_ = false;
};

// Undoes the XML escapes of the entry's name, type and path in place.
void unescapeentry(fileentry& entry);

// The folder an archive path is extracted into: its text up to the last
// '/' (a '/' in the first character keeps the root), else the current folder.
std::string extractionfolder(const std::string& archivepath);
