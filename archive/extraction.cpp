// Restored files are written beside their target under a temporary name and
// moved into place only when complete, so a failed entry (wrong passphrase,
// damaged data, full disk) never leaves a partial file or spoils one that
// was there. Folders are created one part at a time and a planted link
// anywhere along the way refuses the entry.
#include "archive/extraction.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <optional>
#include <utility>

#include "archive/entrydata.h"
#include "archive/entrypath.h"
#include "archive/passphrase.h"
#include "archive/runfiles.h"
#include "archive/xmlheader.h"
#include "platform/files.h"
#include "platform/workfiles.h"

namespace {

// Reads `bytes` at `position` of `source`; false when they are not all there.
template <std::size_t count>
bool readat(bytesource& source, std::uint64_t position, std::array<std::uint8_t, count>& bytes) {
  if (!source.seek(position)) return false;
  for (std::size_t got = 0; got < count;) {
    std::span<const std::uint8_t> here = source.peek();
    if (here.empty()) return false;
    std::size_t take = std::min(here.size(), count - got);
    std::copy_n(here.begin(), take, bytes.begin() + got);
    source.skip(take);
    got += take;
  }
  return true;
}

}  // namespace

// A stream of the file that holds the entries' data, for one thread, kept
// from entry to entry: small entries that lie close together are read with
// one read, into a buffer that stays.
struct archivereader {
  explicit archivereader(std::string at) : path(std::move(at)) {}

  std::string path;
  filehandle file;
  std::unique_ptr<filesource> source;

  // The stream, opened on first use and anew after a failed read (a stream
  // that failed once is not trusted again); none when the file cannot be
  // opened.
  bytesource* stream() {
    if (source && source->failed()) {
      source.reset();
      file.reset();
    }
    if (!source && (file = openinput(path))) source = std::make_unique<filesource>(file.get());
    return source.get();
  }
};

extractrun::extractrun(archivesettings& options) : options_(options) {}
extractrun::~extractrun() = default;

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
  madefolders_.clear();
  if (options_.viewonly || makefolderpath(basefolder_)) return status::ok;
  host().showmessage(hostpoint::writeerror, {basefolder_});
  return status::writefailed;
}

// Creates the target's folders below the base one part at a time; false
// (after its message) when a part is a link or cannot be made. A folder
// this run has made or found stays one: the run itself puts only regular
// files in place, and never over a folder.
bool extractrun::makefolders(const entrytarget& target, std::string& folder) {
  folder = basefolder_;
  for (const std::string& part : target.folders) {
    folder = joinpath(folder, part);
    if (madefolders_.contains(folder)) continue;
    if (islink(folder)) {
      host().showfailure(status::unsafeentry, currententry.path + currententry.filename);
      return false;
    }
    if (!makefolder(folder)) {
      host().showmessage(hostpoint::writeerror, {folder});
      return false;
    }
    madefolders_.insert(folder);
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

status extractrun::preparedata(unpackvalues& values, std::uint64_t& position) {
  position = currententry.filepointer;
  values = unpackvalues{};
  if (currententry.mode != 1) return status::ok;
  if (currententry.protection == protectfiles || currententry.protection == protectnames) {
    values.unpackprotected = true;
    bytesource* input = data_->stream();
    if (input == nullptr || !readat(*input, position, currententry.passrecord)) return status::truncatedarchive;
    position += passrecordsize;
    if (!checkpassphrase(options_, currententry)) return status::wrongpassphrase;
    values.unpackkey = contentkey(options_.passphrase, currententry.passrecord);
  } else if (currententry.protection != protectnone) {
    return status::truncatedarchive;
  }
  values.unpacksize = (currententry.flags & streammodeflag) ? 0 : currententry.filesize;
  return status::ok;
}

bool extractrun::needspassphrase() const {
  return currententry.mode == 1 &&
         (currententry.protection == protectfiles || currententry.protection == protectnames) &&
         passphrasetext(options_.passphrase).empty();
}

namespace {

// Restores `entry`'s data from `input` (none when the archive could not be
// opened) at `position` into `output`, reporting to `host`; ok, or the
// reason after its message. Once `stop` is set the input ends.
status restoreentry(bytesource* input, std::uint64_t position, std::FILE* output, const fileentry& entry,
                    const unpackvalues& values, const std::string& targetpath, const std::string& archivepath,
                    enginehost& host, const std::atomic<bool>& stop) {
  host.showprogress(hostpoint::extractstart, 0, 0);
  status result = status::readfailed;
  if (input != nullptr && input->seek(position)) {
    guardedsource source(*input, stop);
    filesink sink(output);
    result = entry.mode == 1 ? restorecompressed(source, sink, entry, values, host)
                             : storedata(source, sink, entry.filesize, host);
  }
  switch (result) {
    case status::ok: break;
    case status::readfailed: host.showfailure(status::truncatedarchive, archivepath); break;
    case status::writefailed: host.showmessage(hostpoint::writeerror, {targetpath}); break;
    case status::nomemory: break;  // shown by the decompressor
    default: host.showfailure(result, entry.filename); break;
  }
  return result;
}

}  // namespace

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

bool extractrun::usedata(const std::string& path) {
  data_ = std::make_unique<archivereader>(path);
  return data_->stream() != nullptr;
}

bool extractrun::keepexisting(const std::string& targetpath) {
  if (!pathexists(targetpath) || mayoverwrite(targetpath)) return false;
  host().showstatus(hostpoint::entrykept, {currententry.filename});
  return true;
}

status extractrun::stagedata(const std::string& targetpath, unpackvalues& values, std::uint64_t& position,
                             workfile& staged) {
  status result = preparedata(values, position);
  if (result != status::ok) {
    host().showfailure(result, result == status::truncatedarchive ? archivepath_ : targetpath);
    return result;
  }
  staged = workfile::create(folderofpath(targetpath), stagingprefix, "");
  if (!staged) {
    host().showmessage(hostpoint::writeerror, {targetpath});
    return status::writefailed;
  }
  return status::ok;
}

status extractrun::finishtarget(status restored, workfile& staged, const std::string& targetpath) {
  status result = restored;
  if (result == status::ok && !(staged.close() && staged.place(targetpath))) {
    host().showmessage(hostpoint::writeerror, {targetpath});
    result = status::writefailed;
  }
  if (result == status::ok)
    host().showstatus(road_ == extractroad::archive ? hostpoint::entryextracted : hostpoint::xmlentryextracted,
                      {currententry.filename, currententry.filesize});
  else
    skipped();
  return result;
}

status extractrun::writetarget(const std::string& targetpath, bool ask) {
  if (ask && keepexisting(targetpath)) return status::ok;
  unpackvalues values;
  std::uint64_t position = 0;
  workfile staged;
  status result = stagedata(targetpath, values, position, staged);
  const std::atomic<bool> neverstop{false};
  if (result == status::ok)
    result = restoreentry(data_->stream(), position, staged.stream(), currententry, values, targetpath, archivepath_,
                          host(), neverstop);
  return finishtarget(result, staged, targetpath);
}

bool extractrun::targetof(std::uint32_t index, std::string& targetpath) {
  if (!passestypefilter(currententry.filename, options_.typefilter.extract, extractfilterall)) return false;
  if (options_.viewonly) {
    host().showentry(currententry);
    return false;
  }
  std::optional<entrytarget> target = entrytargetof(currententry.path, currententry.filename);
  if (!target) {
    skip(status::unsafeentry, currententry.path + currententry.filename);
    return false;
  }
  if (options_.sequential) target->folders = {"kavrel"};
  if (placetarget(*target, targetpath) != status::ok) return false;
  host().showstatus(road_ == extractroad::archive ? hostpoint::entrytarget : hostpoint::xmlentrytarget,
                    {currententry.filename, currententry.filesize, index, openheader.files});
  return true;
}

void extractrun::extractone(std::uint32_t index) {
  std::string targetpath;
  // Whatever became of the entry has been said; the road goes on.
  if (targetof(index, targetpath)) (void)writetarget(targetpath, true);
}

// An entry prepared before its turn, and the calls preparing it made.
struct aheadentry {
  status read = status::ok;  // a failed read ends the road at this entry's turn
  fileentry entry;
  keptlist target;           // the calls up to its target
  bool write = false;        // its file is to be written
  std::string targetpath;
  // When its data is restored ahead: the staging file a job writes.
  workfile stagedfile;
  bool job = false;
};

namespace {
// Staging files ahead stay well within the work-file table.
std::size_t entriesaheadfor(unsigned workers) { return std::min<std::size_t>(4 * std::size_t{workers} + 4, 128); }
}  // namespace

bool extractrun::prepare(std::uint32_t index, const entryreader& readnext, workcrew& crew,
                         std::vector<archivereader>& readers, aheadentry& ahead) {
  {
    hostredirect kept(ahead.target);
    ahead.read = readnext(currententry);
    ahead.entry = currententry;
    if (ahead.read != status::ok) return false;
    ahead.write = targetof(index, ahead.targetpath);
  }
  // Only what no question comes before is done ahead: the overwrite
  // question comes when the target is there, the passphrase question when
  // none is known yet. A target that appears by the entry's turn is asked
  // about then, before the file is moved into place.
  if (!ahead.write || pathexists(ahead.targetpath) || needspassphrase()) return true;
  unpackvalues values;
  std::uint64_t position = 0;
  {
    // Staging succeeds without a word; when it fails, the entry's turn
    // tries again and says why.
    keptlist failure;
    hostredirect kept(failure);
    if (stagedata(ahead.targetpath, values, position, ahead.stagedfile) != status::ok) return true;
  }
  ahead.entry = currententry;  // with the passrecord read
  ahead.job = true;
  crew.add([entry = ahead.entry, values, position, output = ahead.stagedfile.stream(), target = ahead.targetpath,
            archive = archivepath_, &readers](handoff& back, unsigned worker) {
    status result = restoreentry(readers[worker].stream(), position, output, entry, values, target, archive, back,
                                 back.stopped());
    // The last bytes are written here, not when the road closes the file
    // (a failure stays on the stream, for the road to find).
    std::fflush(output);
    return result;
  });
  return true;
}

void extractrun::finishahead(aheadentry& ahead, workcrew& crew) {
  if (!ahead.job) {
    (void)writetarget(ahead.targetpath, true);
  } else if (keepexisting(ahead.targetpath)) {
    crew.drop();
  } else {
    (void)finishtarget(crew.passon(host()), ahead.stagedfile, ahead.targetpath);
  }
}

status extractrun::extractahead(const entryreader& readnext) {
  const std::size_t aheadlimit = entriesaheadfor(workers);
  std::deque<aheadentry> ahead;
  std::vector<archivereader> readers;  // each used by its own worker
  for (unsigned k = 0; k < workers; ++k) readers.emplace_back(archivepath_);
  // Ends before the entries whose files its jobs write and the streams they read.
  workcrew crew(workers, aheadlimit, host().pausing());
  std::uint32_t prepared = 0;
  bool readable = true;
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    while (readable && prepared < openheader.files &&
           (ahead.empty() || (ahead.size() < aheadlimit && crew.mayadd())))
      readable = prepare(prepared++, readnext, crew, readers, ahead.emplace_back());
    aheadentry& turn = ahead.front();
    currententry = turn.entry;
    turn.target.passon(host());
    if (turn.read != status::ok) return turn.read;
    if (turn.write) finishahead(turn, crew);
    ahead.pop_front();
  }
  return finished();
}

status extractrun::extractentries(const entryreader& readnext) {
  overwritestate = overwritechoice::yes;
  // A listing restores nothing: it has no use for workers.
  if (workers > 1 && !options_.viewonly) return extractahead(readnext);
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    if (status read = readnext(currententry); read != status::ok) return read;
    extractone(i);
  }
  return finished();
}

status extractrun::extractlisted(const fileentry& entry, const std::string& datapath, const std::string& ownname) {
  if (!usedata(datapath)) {
    host().showmessage(hostpoint::headeropenerror, {datapath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
  basefolder_ = basefolder.empty() ? extractionfolder(datapath) : basefolder;
  archivepath_ = datapath;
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
  std::optional<std::uint64_t> archivesize = archive ? sizeofopen(archive.get()) : std::nullopt;
  if (!archivesize) {
    host().showmessage(hostpoint::archiveopenerror, {archivepath});
    return status::readfailed;
  }
  // The entry records are read in order; their data through a stream of its own.
  if (!usedata(archivepath)) {
    host().showmessage(hostpoint::archiveopenerror, {archivepath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
  basefolder_ = basefolder.empty() ? extractionfolder(archivepath) : basefolder;
  archivepath_ = archivepath;

  filesource source(archive.get());
  readfromfile reader(source, *archivesize);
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
  return extractentries([&reader](fileentry& entry) { return reader.readentry(entry); });
}

status extractrun::extractxmlarchive(const std::string& headerpath, const std::string& datapath) {
  filehandle header = openinput(headerpath);
  if (!header) {
    host().showmessage(hostpoint::headeropenerror, {headerpath});
    return status::readfailed;
  }
  // A listing reads the header alone, so a header without data can be listed.
  data_.reset();
  std::optional<std::uint64_t> datasize;
  if (!options_.viewonly) {
    if (!usedata(datapath)) {
      host().showmessage(hostpoint::headeropenerror, {datapath});
      return status::readfailed;
    }
    datasize = sizeofopen(data_->file.get());
  }
  road_ = extractroad::xmlheader;
  basefolder_ = basefolder.empty() ? extractionfolder(headerpath) : basefolder;
  archivepath_ = datapath;

  filesource source(header.get());
  readfromxml reader(source, datasize);
  if (status read = reader.readheader(openheader); read != status::ok) return read;
  if (options_.viewonly) {
    host().showarchiveinfo(openheader);
    host().waitkey(hostpoint::archiveinfo);
  }
  if (status made = makebase(); made != status::ok) return made;
  status result = extractentries([&reader](fileentry& entry) {
    status read = reader.readentry(entry);
    if (read != status::ok) return read;
    host().showstatus(hostpoint::entryread, {entry.filename});
    unescapeentry(entry);
    return status::ok;
  });
  if (result != status::ok && result != status::entriesskipped) return result;
  if (reader.readclosing() != status::ok) skipped();
  return finished();
}
