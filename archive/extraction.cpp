// Restored files are written beside their target under a temporary name and
// moved into place only when complete, so a failed entry (wrong passphrase,
// damaged data, full disk) never leaves a partial file or spoils one that
// was there. Folders are created one part at a time and a planted link
// anywhere along the way refuses the entry.
#include "archive/extraction.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/entrydata.h"
#include "archive/entrypath.h"
#include "archive/passphrase.h"
#include "archive/xmlheader.h"
#include "platform/files.h"

namespace {

// What one road works with while it goes through the entries.
struct extractrun {
  extractrun(extractroad roadtaken, const std::string& placepath, const std::string& datapath, std::FILE* datafile)
      : road(roadtaken), basefolder(extractionfolder(placepath)), archivepath(datapath), data(datafile) {}

  extractroad road = extractroad::archive;
  std::string basefolder;   // targets lie below it
  std::string archivepath;  // named in messages about the archive's data
  std::FILE* data = nullptr;
  roadresult result = roadresult::ok;

  void entryerror() { result = worse(result, roadresult::entryerrors); }
};

// Creates `folders` below the base one part at a time; false (after its
// message) when a part is a link or cannot be made.
bool makefolders(extractrun& run, const entrytarget& target, std::string& folder) {
  folder = run.basefolder;
  for (const std::string& part : target.folders) {
    folder = joinpath(folder, part);
    if (islink(folder)) {
      host().showmessage(hostpoint::unsafeentry, {currententry.path, currententry.filename});
      return false;
    }
    if (!makefolder(folder)) {
      host().showmessage(hostpoint::writeerror, {folder});
      return false;
    }
  }
  return true;
}

// The overwrite decision for an existing target; true when it is written.
bool mayoverwrite(const std::string& targetpath, extractroad road) {
  if (overwritestate == 1) return true;
  if (overwritestate == 3) return false;
  switch (host().askoverwrite(targetpath, road)) {
    case overwriteanswer::Yes: overwritestate = 0; break;
    case overwriteanswer::YestoAll: overwritestate = 1; break;
    case overwriteanswer::No: overwritestate = 2; break;
    case overwriteanswer::NotoAll: overwritestate = 3; break;
    case overwriteanswer::noanswer: break;
  }
  return overwritestate == 0 || overwritestate == 1;
}

// Positions the data stream at the entry's data and, for a protected
// compressed entry, checks the passphrase against the record ahead of it and
// sets the key. False (after its message) when the entry cannot be restored.
bool preparedata(extractrun& run, const std::string& targetpath, unpackvalues& values) {
  if (std::fseek(run.data, static_cast<long>(currententry.filepointer), SEEK_SET) != 0) {
    host().showmessage(hostpoint::truncatedarchive, {run.archivepath});
    return false;
  }
  values = unpackvalues{};
  if (currententry.mode != 1) return true;
  if (currententry.protection == protectfiles || currententry.protection == protectnames) {
    passphraseok = 0;
    values.unpackprotected = true;
    if (std::fread(currententry.passrecord.data(), 1, passrecordsize, run.data) != passrecordsize) {
      host().showmessage(hostpoint::truncatedarchive, {run.archivepath});
      return false;
    }
    if (!checkpassphrase()) {
      host().showmessage(hostpoint::wrongpassphrase, {targetpath});
      return false;
    }
    values.unpackkey = contentkey(archiveoptions.passphrase, currententry.passrecord);
  } else if (currententry.protection != protectnone) {
    host().showmessage(hostpoint::truncatedarchive, {run.archivepath});
    return false;
  }
  values.unpacksize = (currententry.flags & streammodeflag) ? 0 : currententry.filesize;
  return true;
}

// Restores the entry's data into `output`; false after a message.
bool extractentry(extractrun& run, std::FILE* output, const std::string& targetpath, const unpackvalues& values) {
  host().showprogress(hostpoint::extractstart, 0, 0);
  datawrite outcome = currententry.mode == 1 ? restorecompressed(run.data, output, currententry, values)
                                             : storedata(run.data, output, currententry.filesize);
  switch (outcome) {
    case datawrite::ok: return true;
    case datawrite::readfailed: host().showmessage(hostpoint::truncatedarchive, {run.archivepath}); break;
    case datawrite::writefailed: host().showmessage(hostpoint::writeerror, {targetpath}); break;
    case datawrite::damaged:
    case datawrite::nomemory: break;  // shown by the decompressor
    case datawrite::smallwindow: host().showmessage(hostpoint::corruptstream, {currententry.filename}); break;
  }
  return false;
}

// The steps for one entry that has been read into currententry.
void extractone(extractrun& run, std::uint32_t index) {
  if (!passestypefilter(currententry.filename, archiveoptions.typefilter.extract, extractfilterall)) return;
  if (archiveoptions.viewonly) {
    host().showentry(currententry);
    return;
  }
  std::optional<entrytarget> target = entrytargetof(currententry.path, currententry.filename);
  if (!target) {
    host().showmessage(hostpoint::unsafeentry, {currententry.path, currententry.filename});
    run.entryerror();
    return;
  }
  if (archiveoptions.sequential) target->folders = {"kavrel"};
  if (currententry.mode > 1) {
    host().showmessage(hostpoint::truncatedarchive, {run.archivepath});
    run.entryerror();
    return;
  }
  std::string folder;
  if (!makefolders(run, *target, folder)) {
    run.entryerror();
    return;
  }
  std::string targetpath = joinpath(folder, target->name);
  if (run.road == extractroad::archive)
    host().showstatus(hostpoint::entrytarget, {currententry.filename, currententry.filesize, index, openheader.files});
  else
    host().showstatus(hostpoint::xmlentrytarget,
                      {currententry.filename, currententry.filesize, index, openheader.files});
  if (pathexists(targetpath) && !mayoverwrite(targetpath, run.road)) return;

  long recordposition = std::ftell(run.data);
  bool written = false;
  unpackvalues values;
  if (preparedata(run, targetpath, values)) {
    std::string staging;
    std::FILE* output = openstaged(targetpath, staging);
    if (output == nullptr) {
      host().showmessage(hostpoint::writeerror, {targetpath});
    } else {
      std::setvbuf(output, nullptr, _IOFBF, streambuffersize);
      bool restored = extractentry(run, output, targetpath, values);
      bool closed = std::fclose(output) == 0;
      if (restored && !closed) host().showmessage(hostpoint::writeerror, {targetpath});
      written = restored && closed && placestaged(staging, targetpath);
      if (restored && closed && !written) host().showmessage(hostpoint::writeerror, {targetpath});
      if (!written) removefile(staging);
    }
  }
  if (!written) run.entryerror();
  // The next entry record follows where this one ended.
  if (run.road == extractroad::archive && recordposition >= 0) std::fseek(run.data, recordposition, SEEK_SET);
}

// The process-wide stream names point at a road's files only while it runs.
struct openstreams {
  ~openstreams() {
    archiveinput = nullptr;
    headerinput = nullptr;
  }
};

void startentries() {
  overwritestate = 0;
}

}  // namespace

std::string extractionfolder(const std::string& archivepath) {
  std::string folder = folderofpath(archivepath);
  std::string resolved = resolvedpath(folder);
  return resolved.empty() ? folder : resolved;
}

void unescapeentry(fileentry& entry) {
  entry.filename = xmlunescape(entry.filename);
  entry.filetype = xmlunescape(entry.filetype);
  entry.path = xmlunescape(entry.path);
}

roadresult extractarchive(const std::string& archivepath) {
  filehandle archive(openinput(archivepath));
  if (!archive) {
    host().showmessage(hostpoint::archiveopenerror, {archivepath});
    return roadresult::failed;
  }
  openstreams streams;
  extractrun run(extractroad::archive, archivepath, archivepath, archive.get());
  archiveinput = archive.get();

  readfromfile reader(archive.get());
  if (reader.readheader() != readresult::ok) return roadresult::failed;
  openheader.targetfilename = archivepath;
  if (archiveoptions.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
  if (openheader.protection == protectnames) {
    passphraseok = 0;
    if (passphrasetext(archiveoptions.passphrase).empty())
      setpassphrase(archiveoptions, host().askpassphrase(passphrasekind::namespassphrase, ""));
    if (passphrasetext(archiveoptions.passphrase).empty()) {
      host().showmessage(hostpoint::nopassphrase);
      return roadresult::endprocess;
    }
    passphraseok = 1;
  }
  startentries();
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    switch (reader.readentry()) {
      case readresult::ok: break;
      case readresult::invalid: return roadresult::failed;
      case readresult::wrongpassphrase: return roadresult::endprocess;
    }
    extractone(run, i);
  }
  return run.result;
}

roadresult extractxmlarchive(const std::string& headerpath, const std::string& datapath) {
  filehandle header(openinput(headerpath));
  if (!header) {
    host().showmessage(hostpoint::headeropenerror, {headerpath});
    return roadresult::failed;
  }
  // A listing reads the header alone, so a header without data can be listed.
  filehandle data;
  std::optional<std::uint64_t> datasize;
  if (!archiveoptions.viewonly) {
    data.reset(openinput(datapath));
    if (!data) {
      host().showmessage(hostpoint::headeropenerror, {datapath});
      return roadresult::failed;
    }
    if (auto status = statusof(datapath)) datasize = status->size;
  }
  openstreams streams;
  extractrun run(extractroad::xmlheader, headerpath, datapath, data.get());
  headerinput = header.get();
  archiveinput = data.get();

  readfromxml reader(header.get(), datasize);
  if (reader.readheader() != readresult::ok) return roadresult::failed;
  if (archiveoptions.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
  startentries();
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    if (reader.readentry() != readresult::ok) return roadresult::failed;
    host().showstatus(hostpoint::entryread, {currententry.filename});
    unescapeentry(currententry);
    extractone(run, i);
  }
  if (reader.readclosing() != readresult::ok) run.result = worse(run.result, roadresult::entryerrors);
  return run.result;
}
