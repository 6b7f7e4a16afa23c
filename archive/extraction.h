// The two roads that read an archive back: "-d" for a binary archive and
// "-de" for an XML header with its data file. Each lists its entries ("-v")
// or restores them below the archive's folder (or a folder the caller
// names), never outside it. One entry that a listing gave can be restored
// on its own the same way. They report only through the engine host and
// return to their caller; their state lives in an extraction run that the
// caller makes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "engine/packedstream.h"
#include "engine/status.h"

struct entrytarget;

// The answer state of the overwrite question: the last answer was yes (also
// the start), yes to all, no, no to all.
enum class overwritechoice { yes, yestoall, no, notoall };

class extractrun {
 public:
  // The options are the caller's: a passphrase the run asks for is kept there.
  explicit extractrun(archivesettings& options) : options_(options) {}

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
  // folders are made without following links, the file is written under a
  // staging name and moved into place when complete, a protected entry's
  // passphrase is checked. `datapath` is the file that holds the data: the
  // archive, or the data file of an XML header. With `ownname` the file
  // goes directly into the base folder under that name, replacing one that
  // is there without a question. Returns ok when the entry was written (or
  // the overwrite answer was no), else the reason after its message.
  status extractlisted(const fileentry& entry, const std::string& datapath, const std::string& ownname = {});

  // The folder targets are restored below; empty for the folder of the
  // archive (or of the XML header). A relative folder is taken from the
  // current folder; it is made, with any missing folder above it, before
  // the first entry is restored.
  std::string basefolder;

  // The run's state.
  archiveheader openheader;  // the header of the archive being read
  fileentry currententry;    // the entry being listed or extracted
  overwritechoice overwritestate = overwritechoice::yes;

 private:
  // The steps for the entry in currententry, the index-th of the archive.
  void extractone(std::uint32_t index);
  // Makes the target's folders below the base and gives its path; or the
  // reason it cannot be placed, after its message.
  status placetarget(const entrytarget& target, std::string& targetpath);
  // Makes the base folder and any missing folder above it (not for a
  // listing); the reason it cannot, after its message.
  status makebase();
  bool makefolders(const entrytarget& target, std::string& folder);
  // Writes currententry to `targetpath` (asking first, when `ask`, if it
  // exists); ok, or the reason it was not written after its message.
  status writetarget(const std::string& targetpath, bool ask);
  bool mayoverwrite(const std::string& targetpath);
  // Positions the data stream at the entry's data and, for a protected
  // compressed entry, checks the passphrase against the record ahead of it
  // and sets the key. Gives the reason it cannot be restored, not yet shown:
  // truncatedarchive (the archive's fault) or wrongpassphrase.
  status preparedata(unpackvalues& values);
  // Restores the entry's data into `output`; ok, or the reason after its message.
  status restoreentry(std::FILE* output, const std::string& targetpath, const unpackvalues& values);
  void skip(status reason, std::string_view subject);
  void skipped() { skipped_ = true; }
  status finished() const { return skipped_ ? status::entriesskipped : status::ok; }

  archivesettings& options_;
  extractroad road_ = extractroad::archive;
  std::string basefolder_;   // targets lie below it
  std::string archivepath_;  // named in messages about the archive's data
  std::FILE* data_ = nullptr;
  bool skipped_ = false;
};

// Undoes the XML escapes of the entry's name, type and path in place.
void unescapeentry(fileentry& entry);

// The folder an archive path is extracted into: its text up to the last
// '/' (a '/' in the first character keeps the root), else the current folder.
std::string extractionfolder(const std::string& archivepath);
