// Restored files are written beside their target (or, when restored ahead
// of their turn, in the deepest of its folders there already) without a
// name or under a temporary one and put in place only when complete, so a
// failed entry (wrong passphrase, damaged data, full disk) never leaves a
// partial file or spoils one that was there. The base folder is opened once
// and everything below it is reached by descriptor: folders are made and
// entered one part at a time, a planted link anywhere along the way refuses
// the entry, and a folder swapped after it was entered refuses the entry
// about to be placed in it.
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
#include "archive/progressfilter.h"
#include "archive/runfiles.h"
#include "archive/xmlheader.h"
#include "platform/files.h"
#include "platform/folders.h"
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

extractrun::extractrun(enginehost& host, archivesettings& options) : roadrun(host), options_(options) {}
extractrun::~extractrun() = default;

void extractrun::skip(status reason, std::string_view subject, enginehost& shown) {
  shown.showfailure(reason, subject);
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

std::string extractrun::basefor(const std::string& archivepath) const {
  return basefolder.empty() ? extractionfolder(archivepath) : basefolder;
}

status extractrun::makebase(const std::string& base) {
  folders_ = std::make_unique<folderchain>();
  lookahead_ = std::make_unique<folderchain>();
  if (options_.viewonly) return status::ok;
  // Opened once: every target below it is reached from this descriptor.
  if (folderhandle held; makefolderpath(base) && (held = folderhandle::open(base))) {
    lookahead_ = std::make_unique<folderchain>(held.duplicate());
    folders_ = std::make_unique<folderchain>(std::move(held));
    return status::ok;
  }
  host_.showmessage(hostpoint::writeerror, {base});
  return status::writefailed;
}

// Each entry's folders are entered from the base, past a link nowhere;
// those held for the entry before are kept by their names, and before a
// file is placed the deepest is seen still to be the folder they name.
bool extractrun::enterfolders(const entrytarget& target) {
  std::size_t held = 0;
  switch (folders_->enter(target.folders, held)) {
    case folderfailure::none:
      // What the run makes holds only what it puts there.
      for (std::size_t depth = 1; depth <= folders_->depth(); ++depth)
        if (folders_->made(depth)) ownfolders_.try_emplace({folders_->at(depth).device(), folders_->at(depth).inode()});
      lookahead_->found(target.folders);
      return true;
    case folderfailure::link: skip(status::unsafeentry, currententry.path + currententry.filename); return false;
    case folderfailure::notfolder: break;
  }
  host_.showmessage(hostpoint::writeerror, {joinpath(folders_->deepest().path(), target.folders[held])});
  skipped();
  return false;
}

std::string extractrun::shownpath(const entrytarget& target) const {
  return joinpath(folders_->deepest().path(), target.name);
}

// The overwrite decision for an existing target; true when it is written.
// Only a yes (now or to all) replaces a file.
bool extractrun::mayoverwrite(const std::string& targetpath) {
  if (overwritestate == overwriteanswer::YestoAll) return true;
  if (overwritestate == overwriteanswer::NotoAll) return false;
  overwritestate = host_.askoverwrite(targetpath, road_);
  return overwritestate == overwriteanswer::Yes || overwritestate == overwriteanswer::YestoAll;
}

status extractrun::preparedata(unpackvalues& values, std::uint64_t& position, enginehost& asked) {
  position = currententry.filepointer;
  values = unpackvalues{};
  if (currententry.mode != 1) return status::ok;
  if (currententry.protection == protectfiles || currententry.protection == protectnames) {
    values.unpackprotected = true;
    bytesource* input = data_->stream();
    if (input == nullptr || !readat(*input, position, currententry.passrecord)) return status::truncatedarchive;
    position += passrecordsize;
    if (!checkpassphrase(options_, currententry, asked)) return status::wrongpassphrase;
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
// reason, after its message unless it is writefailed (the writer of the
// file names it). Once `stop` is set the input ends. An exception while it
// runs is the entry's failure, whatever thread it runs on.
status restoreentry(bytesource* input, std::uint64_t position, bytesink& output, const fileentry& entry,
                    const unpackvalues& values, const std::string& archivepath, enginehost& host,
                    const std::atomic<bool>& stop) {
  host.showprogress(hostpoint::extractstart, 0, 0);
  status result = status::readfailed;
  if (input != nullptr && input->seek(position)) {
    guardedsource source(*input, stop);
    result = guardedjob(host, entry.filename, [&] {
      return entry.mode == 1 ? restorecompressed(source, output, entry, values, host)
                             : storedata(source, output, entry.filesize, host);
    });
  }
  switch (result) {
    case status::ok:
    case status::writefailed:
    case status::nomemory:   // shown by the decompressor
    case status::jobfailed:  // shown as it failed
      break;
    case status::readfailed: host.showfailure(status::truncatedarchive, archivepath); break;
    default: host.showfailure(result, entry.filename); break;
  }
  return result;
}

// An entry time as a file takes it: none where the header held no valid one.
std::optional<std::int64_t> knowntime(std::int64_t time) {
  return time == notime ? std::nullopt : std::optional<std::int64_t>(time);
}

// Writes straight into a staging file: the codings write in large pieces
// of their own.
class stagedsink final : public bytesink {
 public:
  explicit stagedsink(workfile& file) : file_(file) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override { return file_.write(bytes, count); }

 private:
  workfile& file_;
};

// A new file has no name until it is complete (where the file system can
// make one); one that replaces a file takes a name beside it all the same
// before it takes the file's, so it is made with one.
workfile makestagingfile(const folderhandle& folder, bool replacing) {
  return replacing ? workfile::create(folder, stagingprefix, "") : workfile::createunnamed(folder, stagingprefix, "");
}

// Gives a restored staging file the entry's times, through the open file
// after its last write, and closes it: writefailed when what was written
// did not all reach it.
status sealstaged(status restored, workfile& staged, const fileentry& entry) {
  if (restored != status::ok) return restored;
  // A time the file system cannot take leaves the file's own: its content is whole all the same.
  (void)staged.settimes(knowntime(entry.accessed), knowntime(entry.modified));
  return staged.close() ? status::ok : status::writefailed;
}

}  // namespace

bool extractrun::knownmode(enginehost& shown) {
  if (currententry.mode <= 1) return true;
  skip(status::badmode, currententry.filename, shown);
  return false;
}

bool extractrun::usedata(const std::string& path) {
  data_ = std::make_unique<archivereader>(path);
  return data_->stream() != nullptr;
}

bool extractrun::mightexist(const folderhandle& folder, const std::string& name) const {
  auto own = ownfolders_.find({folder.device(), folder.inode()});
  return own == ownfolders_.end() || own->second.contains(name);
}

bool extractrun::keepexisting(const entrytarget& target, bool& there) {
  const folderhandle& folder = folders_->deepest();
  there = mightexist(folder, target.name) && folder.status(target.name);
  if (!there || mayoverwrite(shownpath(target))) return false;
  host_.showstatus(hostpoint::entrykept, {currententry.filename});
  return true;
}

status extractrun::stagedata(const entrytarget& target, unpackvalues& values, std::uint64_t& position,
                             workfile& staged, bool replacing) {
  status result = preparedata(values, position, host_);
  if (result != status::ok) {
    host_.showfailure(result, result == status::truncatedarchive ? archivepath_ : shownpath(target));
    return result;
  }
  return makestaged(target, staged, replacing);
}

status extractrun::makestaged(const entrytarget& target, workfile& staged, bool replacing) {
  staged = makestagingfile(folders_->deepest(), replacing);
  if (staged) return status::ok;
  host_.showmessage(hostpoint::writeerror, {shownpath(target)});
  return status::writefailed;
}

status extractrun::finishtarget(status restored, workfile& staged, const entrytarget& target) {
  status result = restored;
  if (result == status::ok) {
    const folderhandle& folder = folders_->deepest();
    if (!folders_->unchanged()) {
      // A folder swapped since it was entered: nothing goes where it now
      // leads, and the next entry enters its folders anew.
      folders_->release();
      result = status::folderreplaced;
      host_.showfailure(result, currententry.path + currententry.filename);
    } else if (!staged.place(folder, target.name)) {
      result = status::writefailed;
    } else if (auto own = ownfolders_.find({folder.device(), folder.inode()}); own != ownfolders_.end()) {
      own->second.insert(target.name);
    }
  }
  if (result == status::writefailed) host_.showmessage(hostpoint::writeerror, {shownpath(target)});
  if (result == status::ok)
    host_.showstatus(road_ == extractroad::archive ? hostpoint::entryextracted : hostpoint::xmlentryextracted,
                     {currententry.filename, currententry.filesize});
  else
    skipped();
  return result;
}

status extractrun::writetarget(const entrytarget& target, bool ask) {
  // Not knowing, a file there is assumed.
  bool there = !ask;
  if (ask && keepexisting(target, there)) return status::ok;
  unpackvalues values;
  std::uint64_t position = 0;
  workfile staged;
  status result = stagedata(target, values, position, staged, there);
  if (result != status::ok) {
    skipped();
    return result;
  }
  const std::atomic<bool> neverstop{false};
  filteredhost shown(host_);
  stagedsink output(staged);
  result = restoreentry(data_->stream(), position, output, currententry, values, archivepath_, shown, neverstop);
  return finishtarget(sealstaged(result, staged, currententry), staged, target);
}

std::optional<entrytarget> extractrun::planentry(enginehost& shown) {
  if (!passestypefilter(currententry.filename, options_.typefilter.extract, extractfilterall)) return std::nullopt;
  if (options_.viewonly) {
    shown.showentry(currententry);
    return std::nullopt;
  }
  std::optional<entrytarget> target = entrytargetof(currententry.path, currententry.filename);
  if (!target) {
    skip(status::unsafeentry, currententry.path + currententry.filename, shown);
    return std::nullopt;
  }
  if (options_.sequential) target->folders = {"kavrel"};
  if (!knownmode(shown)) return std::nullopt;
  return target;
}

void extractrun::announce(std::uint32_t index) {
  host_.showstatus(road_ == extractroad::archive ? hostpoint::entrytarget : hostpoint::xmlentrytarget,
                   {currententry.filename, currententry.filesize, index, openheader.files});
}

void extractrun::extractone(std::uint32_t index) {
  std::optional<entrytarget> target = planentry(host_);
  if (!target || !enterfolders(*target)) return;
  announce(index);
  // Whatever became of the entry has been said; the road goes on.
  (void)writetarget(*target, true);
}

// An entry read before its turn, and the calls reading it made.
struct aheadentry {
  status read = status::ok;  // a failed read ends the road at this entry's turn
  fileentry entry;
  keptlist calls;            // the calls up to its target
  std::optional<entrytarget> target;  // where it goes, when it is written
  bool job = false;          // its data is restored by a job of the crew
  // The deepest of the target's folders there when it was read (the
  // target's own when all were), at `stagedepth` below the base: the job
  // writes its staging file there, to be moved into the target's folder.
  folderhandle stagefolder;
  std::size_t stagedepth = 0;
  workfile staged;  // made and written by the job
};

namespace {
// Enough entries ahead that small ones keep every worker busy while a
// large one is written; their staging files stay well within the
// work-file table.
std::size_t entriesaheadfor(unsigned workers) { return std::min<std::size_t>(4 * std::size_t{workers} + 4, 128); }
}  // namespace

// What restoring ahead holds: the streams the jobs read, the entries read
// ahead with the files their jobs write, and the crew, which ends first.
struct extractionahead {
  extractionahead(const std::string& archivepath, unsigned workers, pausegate* gate)
      : readers(makereaders(archivepath, workers)), crew(workers, entriesaheadfor(workers), gate) {}
  static std::vector<archivereader> makereaders(const std::string& archivepath, unsigned workers) {
    std::vector<archivereader> made;
    for (unsigned k = 0; k < workers; ++k) made.emplace_back(archivepath);
    return made;
  }
  std::vector<archivereader> readers;  // each used by its own worker
  std::deque<aheadentry> entries;
  workcrew crew;
};

bool extractrun::prepare(const entryreader& readnext, extractionahead& work, aheadentry& ahead) {
  // What reading and planning it show waits for the entry's turn.
  ahead.read = readnext(currententry, ahead.calls);
  ahead.entry = currententry;
  if (ahead.read != status::ok) return false;
  ahead.target = planentry(ahead.calls);
  // Only what no question comes before is restored ahead: the overwrite
  // question comes when the target is there, the passphrase question when
  // none is known yet. A target that appears by the entry's turn is asked
  // about then, before the file is written. The look makes no folder.
  if (!ahead.target || needspassphrase()) return true;
  const bool folderthere = lookahead_->look(ahead.target->folders);
  const folderhandle& deepest = lookahead_->deepest();
  if (folderthere && mightexist(deepest, ahead.target->name) && deepest.status(ahead.target->name)) return true;
  unpackvalues values;
  std::uint64_t position = 0;
  {
    // Checked without a word; when it fails, the entry's turn checks again
    // and says why.
    keptlist unsaid;
    if (preparedata(values, position, unsaid) != status::ok) return true;
  }
  ahead.entry = currententry;  // with the passrecord read
  ahead.job = true;
  ahead.stagefolder = deepest.duplicate();
  ahead.stagedepth = lookahead_->depth();
  work.crew.add([entry = ahead.entry, values, position, archive = archivepath_, slot = &ahead,
                 &readers = work.readers](handoff& back, unsigned worker) {
    // Made here, so that the workers make the files; nothing is shown when
    // it cannot be, as the road shows nothing before it makes its own.
    slot->staged = makestagingfile(slot->stagefolder, false);
    if (!slot->staged) return status::writefailed;
    stagedsink output(slot->staged);
    status result = restoreentry(readers[worker].stream(), position, output, entry, values, archive, back, back.stopped());
    return sealstaged(result, slot->staged, entry);
  });
  return true;
}

bool extractrun::reaches(const aheadentry& ahead) const {
  if (folders_->depth() < ahead.stagedepth) return false;
  const folderhandle& staged = folders_->at(ahead.stagedepth);
  if (staged.device() != ahead.stagefolder.device() || staged.inode() != ahead.stagefolder.inode()) return false;
  // A folder the run made lies on the file system of the one it was made in.
  for (std::size_t depth = ahead.stagedepth + 1; depth <= folders_->depth(); ++depth)
    if (!ownfolders_.contains({folders_->at(depth).device(), folders_->at(depth).inode()})) return false;
  return true;
}

void extractrun::finishahead(std::uint32_t index, aheadentry& ahead, workcrew& crew) {
  const entrytarget& target = *ahead.target;
  if (!enterfolders(target)) {
    if (ahead.job) crew.drop();
    return;
  }
  announce(index);
  if (!ahead.job) {
    (void)writetarget(target, true);
    return;
  }
  if (bool there = false; keepexisting(target, there)) {
    crew.drop();
    return;
  }
  if (!reaches(ahead)) {
    // Staged in a folder that is no longer on the target's way: restored anew, here.
    crew.drop();
    ahead.staged.remove();
    (void)writetarget(target, false);
    return;
  }
  (void)finishtarget(crew.passon(host_), ahead.staged, target);
}

status extractrun::extractahead(const entryreader& readnext, extractionahead& work) {
  const std::size_t aheadlimit = entriesaheadfor(workers);
  std::deque<aheadentry>& ahead = work.entries;
  std::uint32_t prepared = 0;  // entries read ahead so far
  bool readable = true;
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    for (; readable && prepared < openheader.files &&
           (ahead.empty() || (ahead.size() < aheadlimit && work.crew.mayadd()));
         ++prepared)
      readable = prepare(readnext, work, ahead.emplace_back());
    aheadentry& turn = ahead.front();
    currententry = turn.entry;
    turn.calls.passon(host_);
    if (turn.read != status::ok) return turn.read;
    if (turn.target) finishahead(i, turn, work.crew);
    ahead.pop_front();
  }
  return finished();
}

status extractrun::extractentries(const entryreader& readnext) {
  overwritestate = overwriteanswer::Yes;
  // A listing restores nothing: it has no use for workers.
  if (workers > 1 && !options_.viewonly) {
    extractionahead work(archivepath_, workers, host_.pausing());
    // Without its threads the road restores every entry itself, to the same end.
    if (work.crew.started()) {
      crewinuse inuse(*this, &work.crew);
      return extractahead(readnext, work);
    }
  }
  for (std::uint32_t i = 0; i < openheader.files; ++i) {
    if (status read = readnext(currententry, host_); read != status::ok) return read;
    extractone(i);
  }
  return finished();
}

status extractrun::extractlisted(const fileentry& entry, const std::string& datapath, const std::string& ownname) {
  if (!usedata(datapath)) {
    host_.showmessage(hostpoint::headeropenerror, {datapath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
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
  if (status made = makebase(basefor(datapath)); made != status::ok) return made;
  if (!knownmode(host_)) return status::badmode;
  if (!enterfolders(*target)) return status::writefailed;
  return writetarget(*target, ownname.empty());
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
    host_.showmessage(hostpoint::archiveopenerror, {archivepath});
    return status::readfailed;
  }
  // The entry records are read in order; their data through a stream of its own.
  if (!usedata(archivepath)) {
    host_.showmessage(hostpoint::archiveopenerror, {archivepath});
    return status::readfailed;
  }
  road_ = extractroad::archive;
  archivepath_ = archivepath;

  filesource source(archive.get());
  readfromfile reader(source, *archivesize);
  if (status read = reader.readheader(openheader, host_); read != status::ok) return read;
  openheader.targetfilename = archivepath;
  if (options_.viewonly) {
    host_.showarchiveinfo(openheader);
    host_.waitkey(hostpoint::archiveinfo);
  }
  if (openheader.protection == protectnames) {
    if (passphrasetext(options_.passphrase).empty())
      setpassphrase(options_, host_.askpassphrase(passphrasekind::namespassphrase, ""));
    if (passphrasetext(options_.passphrase).empty()) {
      host_.showmessage(hostpoint::nopassphrase);
      return status::nopassphrase;
    }
  }
  reader.usenamekey(namekey(options_.passphrase));
  if (status made = makebase(basefor(archivepath)); made != status::ok) return made;
  return extractentries([&reader](fileentry& entry, enginehost& shown) { return reader.readentry(entry, shown); });
}

status extractrun::extractxmlarchive(const std::string& headerpath, const std::string& datapath) {
  filehandle header = openinput(headerpath);
  if (!header) {
    host_.showmessage(hostpoint::headeropenerror, {headerpath});
    return status::readfailed;
  }
  // A listing reads the header alone, so a header without data can be listed.
  data_.reset();
  std::optional<std::uint64_t> datasize;
  if (!options_.viewonly) {
    if (!usedata(datapath)) {
      host_.showmessage(hostpoint::headeropenerror, {datapath});
      return status::readfailed;
    }
    datasize = sizeofopen(data_->file.get());
  }
  road_ = extractroad::xmlheader;
  archivepath_ = datapath;

  filesource source(header.get());
  readfromxml reader(source, datasize);
  if (status read = reader.readheader(openheader, host_); read != status::ok) return read;
  if (options_.viewonly) {
    host_.showarchiveinfo(openheader);
    host_.waitkey(hostpoint::archiveinfo);
  }
  if (status made = makebase(basefor(headerpath)); made != status::ok) return made;
  status result = extractentries([&reader](fileentry& entry, enginehost& shown) {
    status read = reader.readentry(entry, shown);
    if (read != status::ok) return read;
    shown.showstatus(hostpoint::entryread, {entry.filename});
    unescapeentry(entry);
    return status::ok;
  });
  if (result != status::ok && result != status::entriesskipped) return result;
  if (reader.readclosing(host_) != status::ok) skipped();
  return finished();
}
