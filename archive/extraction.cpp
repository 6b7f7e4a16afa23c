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
#include "archive/xmlheader.h"
#include "platform/files.h"

void extractrun::skip(status reason, std::string_view subject) {
  host().showfailure(reason, subject);
  skipped_ = true;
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
bool extractrun::mayoverwrite(const std::string& targetpath) {
  if (overwritestate == overwritechoice::yestoall) return true;
  if (overwritestate == overwritechoice::notoall) return false;
  switch (host().askoverwrite(targetpath, road_)) {
    case overwriteanswer::Yes: overwritestate = overwritechoice::yes; break;
    case overwriteanswer::YestoAll: overwritestate = overwritechoice::yestoall; break;
    case overwriteanswer::No: overwritestate = overwritechoice::no; break;
    case overwriteanswer::NotoAll: overwritestate = overwritechoice::notoall; break;
    case overwriteanswer::noanswer: break;
  }
  return overwritestate == overwritechoice::yes || overwritestate == overwritechoice::yestoall;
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

bool extractrun::restoreentry(std::FILE* output, const std::string& targetpath, const unpackvalues& values) {
  host().showprogress(hostpoint::extractstart, 0, 0);
  status result = currententry.mode == 1 ? restorecompressed(data_, output, currententry, values)
                                         : storedata(data_, output, currententry.filesize);
  switch (result) {
    case status::ok: return true;
    case status::readfailed: host().showfailure(status::truncatedarchive, archivepath_); break;
    case status::writefailed: host().showmessage(hostpoint::writeerror, {targetpath}); break;
    case status::nomemory: break;  // shown by the decompressor
    default: host().showfailure(result, currententry.filename); break;
  }
  return false;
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
  if (currententry.mode > 1) return skip(status::badmode, currententry.filename);
  std::string folder;
  if (!makefolders(*target, folder)) return skipped();
  std::string targetpath = joinpath(folder, target->name);
  host().showstatus(road_ == extractroad::archive ? hostpoint::entrytarget : hostpoint::xmlentrytarget,
                    {currententry.filename, currententry.filesize, index, openheader.files});
  if (pathexists(targetpath) && !mayoverwrite(targetpath)) return;

  long recordposition = std::ftell(data_);
  bool written = false;
  unpackvalues values;
  status prepared = preparedata(values);
  if (prepared != status::ok) {
    host().showfailure(prepared, prepared == status::truncatedarchive ? archivepath_ : targetpath);
  } else {
    std::string staging;
    filehandle output = openstaged(targetpath, staging);
    if (!output) {
      host().showmessage(hostpoint::writeerror, {targetpath});
    } else {
      bool restored = restoreentry(output.get(), targetpath, values);
      bool closed = closewritten(output);
      written = restored && closed && placestaged(staging, targetpath);
      if (restored && !written) host().showmessage(hostpoint::writeerror, {targetpath});
      if (!written) removefile(staging);
    }
  }
  if (!written) skipped();
  // The next entry record follows where this one ended.
  if (road_ == extractroad::archive && recordposition >= 0) std::fseek(data_, recordposition, SEEK_SET);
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
  basefolder_ = extractionfolder(archivepath);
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
  basefolder_ = extractionfolder(headerpath);
  archivepath_ = datapath;
  data_ = data.get();

  readfromxml reader(header.get(), datasize);
  if (status read = reader.readheader(openheader); read != status::ok) return read;
  if (options_.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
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
