// Restored files are written beside their target under a temporary name and
// moved into place only when complete, so a failed entry (wrong passphrase,
// damaged data, full disk) never leaves a partial file or spoils one that
// was there. Folders are created one part at a time and a planted link
// anywhere along the way refuses the entry.
#include "archive/extraction.h"

#include <optional>

#include "archive/entrydata.h"
#include "archive/entrypath.h"
#include "archive/passphrase.h"
#include "archive/runfiles.h"
#include "archive/xmlheader.h"
#include "platform/files.h"
#include "platform/workfiles.h"

void extractrun::skip(status reason, std::string_view subject) {
  host().showfailure(reason, subject);
  skipped_ = true;
}

namespace {

// Makes a folder and every missing folder above it. A folder named by the
// user may not exist yet; links in it are the user's own.
bool makefolderpath(const std::string& path) {
  if (std::optional<filestatus> found = statusof(path)) return found->isfolder;
  std::string above = folderofpath(path);
  if (above != path && above != "." && !makefolderpath(above)) return false;
  return makefolder(path);
}

}  // namespace

status extractrun::makebase() {
  if (options_.viewonly || makefolderpath(basefolder_)) return status::ok;
  host().showmessage(hostpoint::writeerror, {basefolder_});
  return status::writefailed;
}

// Creates the target's folders below the base one part at a time; false
// (after its message) when a part is a link or cannot be made.
bool extractrun::makefolders(const entrytarget& target, std::string& folder) {
  folder = basefolder_;
  for (const std::string& part : target.folders) {
    folder = joinpath(folder, part);
    if (islink(folder)) {
      host().showfailure(status::unsafeentry, currententry.path + currententry.filename);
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
// Only a yes (now or to all) replaces a file: no answer skips it.
bool extractrun::mayoverwrite(const std::string& targetpath) {
  if (overwritestate == overwritechoice::yestoall) return true;
  if (overwritestate == overwritechoice::notoall) return false;
  switch (host().askoverwrite(targetpath, road_)) {
    case overwriteanswer::Yes: overwritestate = overwritechoice::yes; return true;
    case overwriteanswer::YestoAll: overwritestate = overwritechoice::yestoall; return true;
    case overwriteanswer::No: overwritestate = overwritechoice::no; return false;
    case overwriteanswer::NotoAll: overwritestate = overwritechoice::notoall; return false;
    case overwriteanswer::noanswer: return false;
  }
  return false;
}

status extractrun::preparedata(unpackvalues& values) {
  if (std::fseek(data_, static_cast<long>(currententry.filepointer), SEEK_SET) != 0) return status::truncatedarchive;
  values = unpackvalues{};
  if (currententry.mode != 1) return status::ok;
  if (currententry.protection == protectfiles || currententry.protection == protectnames) {
    values.unpackprotected = true;
    if (std::fread(currententry.passrecord.data(), 1, passrecordsize, data_) != passrecordsize)
      return status::truncatedarchive;
    if (!checkpassphrase(options_, currententry)) return status::wrongpassphrase;
    values.unpackkey = contentkey(options_.passphrase, currententry.passrecord);
  } else if (currententry.protection != protectnone) {
    return status::truncatedarchive;
  }
  values.unpacksize = (currententry.flags & streammodeflag) ? 0 : currententry.filesize;
  return status::ok;
}

status extractrun::restoreentry(std::FILE* output, const std::string& targetpath, const unpackvalues& values) {
  host().showprogress(hostpoint::extractstart, 0, 0);
  status result = currententry.mode == 1 ? restorecompressed(data_, output, currententry, values)
                                         : storedata(data_, output, currententry.filesize);
  switch (result) {
    case status::ok: break;
    case status::readfailed: host().showfailure(status::truncatedarchive, archivepath_); break;
    case status::writefailed: host().showmessage(hostpoint::writeerror, {targetpath}); break;
    case status::nomemory: break;  // shown by the decompressor
    default: host().showfailure(result, currententry.filename); break;
  }
  return result;
}

status extractrun::placetarget(const entrytarget& target, std::string& targetpath) {
  if (currententry.mode > 1) {
    skip(status::badmode, currententry.filename);
    return status::badmode;
  }
  std::string folder;
  if (!makefolders(target, folder)) {
    skipped();
    return status::writefailed;
  }
  targetpath = joinpath(folder, target.name);
  return status::ok;
}

status extractrun::writetarget(const std::string& targetpath, bool ask) {
  if (ask && pathexists(targetpath) && !mayoverwrite(targetpath)) {
    host().showstatus(hostpoint::entrykept, {currententry.filename});
    return status::ok;
  }
  unpackvalues values;
  status result = preparedata(values);
  if (result != status::ok) {
    host().showfailure(result, result == status::truncatedarchive ? archivepath_ : targetpath);
  } else {
    workfile staged = workfile::create(folderofpath(targetpath), stagingprefix, "");
    if (!staged) {
      host().showmessage(hostpoint::writeerror, {targetpath});
      result = status::writefailed;
    } else {
      result = restoreentry(staged.stream(), targetpath, values);
      if (result == status::ok && !(staged.close() && staged.place(targetpath))) {
        host().showmessage(hostpoint::writeerror, {targetpath});
        result = status::writefailed;
      }
    }
  }
  if (result == status::ok)
    host().showstatus(road_ == extractroad::archive ? hostpoint::entryextracted : hostpoint::xmlentryextracted,
                      {currententry.filename, currententry.filesize});
  else
    skipped();
  return result;
}

void extractrun::extractone(std::uint32_t index) {
  if (!passestypefilter(currententry.filename, options_.typefilter.extract, extractfilterall)) return;
  if (options_.viewonly) {
    host().showentry(currententry);
    return;
  }
  std::optional<entrytarget> target = entrytargetof(currententry.path, currententry.filename);
  if (!target) return skip(status::unsafeentry, currententry.path + currententry.filename);
  if (options_.sequential) target->folders = {"kavrel"};
  std::string targetpath;
  if (placetarget(*target, targetpath) != status::ok) return;
  host().showstatus(road_ == extractroad::archive ? hostpoint::entrytarget : hostpoint::xmlentrytarget,
                    {currententry.filename, currententry.filesize, index, openheader.files});
  long recordposition = std::ftell(data_);
  // Whatever became of the entry has been said; the road goes on.
  (void)writetarget(targetpath, true);
  // The next entry record follows where this one ended.
  if (road_ == extractroad::archive && recordposition >= 0) std::fseek(data_, recordposition, SEEK_SET);
}

status extractrun::extractlisted(const fileentry& entry, const std::string& datapath, const std::string& ownname) {
  filehandle data = openinput(datapath);
  if (!data) {
    host().showmessage(hostpoint::headeropenerror, {datapath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
  basefolder_ = basefolder.empty() ? extractionfolder(datapath) : basefolder;
  archivepath_ = datapath;
  data_ = data.get();
  currententry = entry;
  std::optional<entrytarget> target = entrytargetof(entry.path, entry.filename);
  if (!target) {
    skip(status::unsafeentry, entry.path + entry.filename);
    return status::unsafeentry;
  }
  if (!ownname.empty()) {
    if (!isplainpart(ownname)) {
      skip(status::unsafeentry, ownname);
      return status::unsafeentry;
    }
    *target = entrytarget{{}, ownname};
  }
  if (status made = makebase(); made != status::ok) return made;
  std::string targetpath;
  if (status placed = placetarget(*target, targetpath); placed != status::ok) return placed;
  return writetarget(targetpath, ownname.empty());
}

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

status extractrun::extractarchive(const std::string& archivepath) {
  filehandle archive = openinput(archivepath);
  if (!archive) {
    host().showmessage(hostpoint::archiveopenerror, {archivepath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
  basefolder_ = basefolder.empty() ? extractionfolder(archivepath) : basefolder;
  archivepath_ = archivepath;
  data_ = archive.get();

  readfromfile reader(archive.get());
  if (status read = reader.readheader(openheader); read != status::ok) return read;
  openheader.targetfilename = archivepath;
  if (options_.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
  if (openheader.protection == protectnames) {
    if (passphrasetext(options_.passphrase).empty())
      setpassphrase(options_, host().askpassphrase(passphrasekind::namespassphrase, ""));
    if (passphrasetext(options_.passphrase).empty()) {
      host().showmessage(hostpoint::nopassphrase);
      return status::nopassphrase;
    }
  }
  reader.usenamekey(namekey(options_.passphrase));
  if (status made = makebase(); made != status::ok) return made;
  overwritestate = overwritechoice::yes;
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    if (status read = reader.readentry(currententry); read != status::ok) return read;
    extractone(i);
  }
  return finished();
}

status extractrun::extractxmlarchive(const std::string& headerpath, const std::string& datapath) {
  filehandle header = openinput(headerpath);
  if (!header) {
    host().showmessage(hostpoint::headeropenerror, {headerpath});
    return status::readfailed;
  }
  // A listing reads the header alone, so a header without data can be listed.
  filehandle data;
  std::optional<std::uint64_t> datasize;
  if (!options_.viewonly) {
    data = openinput(datapath);
    if (!data) {
      host().showmessage(hostpoint::headeropenerror, {datapath});
      return status::readfailed;
    }
    datasize = sizeofopen(data.get());
  }
  road_ = extractroad::xmlheader;
  basefolder_ = basefolder.empty() ? extractionfolder(headerpath) : basefolder;
  archivepath_ = datapath;
  data_ = data.get();

  readfromxml reader(header.get(), datasize);
  if (status read = reader.readheader(openheader); read != status::ok) return read;
  if (options_.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
  if (status made = makebase(); made != status::ok) return made;
  overwritestate = overwritechoice::yes;
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    if (status read = reader.readentry(currententry); read != status::ok) return read;
    host().showstatus(hostpoint::entryread, {currententry.filename});
    unescapeentry(currententry);
    extractone(i);
  }
  if (reader.readclosing() != status::ok) skipped();
  return finished();
}
