// Inputs are named from the archive's folder but found and read by absolute
// paths, so the road never changes the current folder; stored paths are made
// relative to the archive's folder when the header is written.
#include "archive/createroad.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/entrydata.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "archive/passphrase.h"
#include "archive/xmlheader.h"
#include "platform/files.h"

namespace {

// Where each filetable entry is read from, by index.
std::vector<std::string> sourcepaths;
// Files of this run's own making, never taken as inputs.
std::vector<std::string> ownfiles;
roadresult runresult = roadresult::ok;

constexpr std::uint64_t largestfile = 0xFFFFFFFFu;  // sizes and offsets are 32-bit in the formats

bool isbelow(std::string_view path, std::string_view base) {
  if (base == "/") return !path.empty() && path.front() == '/';
  return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
}

void noteentryerror() { runresult = worse(runresult, roadresult::entryerrors); }

// Adds one file to the table; `folder` is the absolute folder recorded for
// it and `source` where its data is read from.
void addfile(std::string name, const std::string& folder, const std::string& source,
             const filestatus& status, hostpoint countpoint) {
  if (std::find(ownfiles.begin(), ownfiles.end(), source) != ownfiles.end()) return;
  if (status.size > largestfile) {
    host().showmessage(hostpoint::filetoolarge, {source});
    noteentryerror();
    return;
  }
  if (name.size() > namelimit || relativepath(folder, archivefolder).size() > pathlimit) {
    host().showmessage(hostpoint::nametoolong, {source});
    noteentryerror();
    return;
  }
  fileentry entry = newfileentry(archiveoptions);
  entry.filetype = filetypeof(name);
  entry.filename = std::move(name);
  entry.filesize = static_cast<std::uint32_t>(status.size);
  entry.path = folder;
  std::copy(std::begin(status.attributes), std::end(status.attributes), entry.attributes.begin());
  entry.created = status.created;
  entry.modified = status.modified;
  entry.accessed = status.accessed;
  if (filetable.add(std::move(entry)) == nullptr) {
    host().showmessage(hostpoint::tablefull, {source});
    noteentryerror();
    return;
  }
  sourcepaths.push_back(source);
  totalsize += status.size;
  host().showstatus(countpoint, {filecount});
}

// A file named on the command line: kept under its name relative to the
// archive's folder when it lies below it, else under its bare name.
void addargumentfile(const std::string& argument, const filestatus& status) {
  std::string folder = resolvedpath(folderofpath(argument));
  std::string name = lastcomponent(argument);
  if (folder.empty()) {
    host().showmessage(hostpoint::indexerror, {argument});
    noteentryerror();
    return;
  }
  std::string source = joinpath(folder, name);
  bool inside = folder == archivefolder || isbelow(folder, archivefolder);
  addfile(entryname(folder, name, archivefolder), inside ? archivefolder : folder, source, status,
          hostpoint::argumentcount);
}

bool samecontent(const std::string& first, const std::string& second, std::uint32_t size) {
  std::FILE* a = openinput(first);
  std::FILE* b = openinput(second);
  bool same = a != nullptr && b != nullptr;
  std::vector<char> blocka(65536), blockb(65536);
  std::uint64_t compared = 0;
  while (same) {
    std::size_t gota = std::fread(blocka.data(), 1, blocka.size(), a);
    std::size_t gotb = std::fread(blockb.data(), 1, blockb.size(), b);
    if (gota != gotb || std::memcmp(blocka.data(), blockb.data(), gota) != 0) same = false;
    compared += gota;
    if (gota < blocka.size()) break;
  }
  if (same && (std::ferror(a) || std::ferror(b) || compared != size)) same = false;
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  return same;
}

// Every later identical file points at the first copy, whose data is stored.
void findduplicates() {
  const std::uint32_t stored = filecount + 2;
  for (std::uint32_t i = 0; i < filecount; ++i) {
    host().showstatus(hostpoint::indexcount, {i, filecount});
    fileentry& first = filetable[i];
    if (first.identity != noidentity) continue;  // already a copy of an earlier file
    first.identity = stored;
    for (std::uint32_t j = i + 1; j < filecount; ++j) {
      fileentry& later = filetable[j];
      if (later.identity != noidentity || later.filesize != first.filesize) continue;
      if (samecontent(sourcepaths[i], sourcepaths[j], first.filesize)) later.identity = i;
    }
  }
}

enum class textclass { text, media, other };

textclass classof(std::string_view type) {
  static constexpr std::array<std::string_view, 14> texttypes{
      "txt", "rtf", "doc", "html", "htm", "php", "c", "cpp", "java", "vb", "xml", "asp", "py", "pl"};
  static constexpr std::array<std::string_view, 15> mediatypes{
      "jpg", "png", "gif", "jpeg", "tiff", "mp3", "wav", "bmp", "wmv", "wma", "dat", "avi", "mov", "flv", "swf"};
  if (std::find(texttypes.begin(), texttypes.end(), type) != texttypes.end()) return textclass::text;
  if (std::find(mediatypes.begin(), mediatypes.end(), type) != mediatypes.end()) return textclass::media;
  return textclass::other;
}

// The files this run writes, removed again when it fails.
struct runfiles {
  archiveplace place;
  std::string datapath;
  bool wrotedata = false;

  void removeafterfailure() const {
    if (wrotedata) removefile(datapath);
    removefile(place.infolder(datatempname));
    removefile(place.infolder(headertempname));
  }
};

roadresult fail(const runfiles& files) {
  files.removeafterfailure();
  return roadresult::failed;
}

// Writes every stored entry's data; duplicates take the first copy's offset.
roadresult writedata(runfiles& files) {
  std::FILE* output = std::fopen(files.datapath.c_str(), "wb");
  if (output == nullptr) {
    if (archiveoptions.externalheader)
      host().showmessage(hostpoint::outputopenerror, {files.datapath});
    else
      host().showmessage(hostpoint::tempopenerror);
    return roadresult::failed;
  }
  files.wrotedata = true;
  outputfile = output;
  std::setvbuf(output, nullptr, _IOFBF, streambuffersize);
  datacompressor compressor;
  const std::uint32_t stored = filecount + 2;
  roadresult result = roadresult::ok;
  std::uint64_t written = 0;

  for (std::uint32_t i = 0; i < filecount && result == roadresult::ok; ++i) {
    fileentry& entry = filetable[i];
    host().showstatus(hostpoint::entrystart, {entry.path, entry.filename, entry.filesize, i, filecount});
    if (entry.identity != stored) {
      entry.filepointer = filetable[entry.identity].filepointer;
      entry.protection = static_cast<std::uint8_t>(archiveoptions.protect);
      continue;
    }
    std::FILE* input = openinput(sourcepaths[i]);
    if (input == nullptr) {
      host().showmessage(hostpoint::inputopenerror, {sourcepaths[i]});
      result = roadresult::failed;
      break;
    }
    std::setvbuf(input, nullptr, _IOFBF, streambuffersize);
    entry.protection = static_cast<std::uint8_t>(archiveoptions.protect);
    if (entry.protection == protectfiles) entry.passrecord = makepassrecord(archiveoptions.passphrase, entry.filesize);
    entry.filepointer = written;
    datawrite outcome = datawrite::ok;
    if (entry.mode == 1) {
      packvalues values{.packsize = entry.filesize, .packwindow = entry.window};
      if (entry.protection == protectfiles) {
        values.packprotected = true;
        values.packkey = contentkey(archiveoptions.passphrase, entry.passrecord);
        if (std::fwrite(entry.passrecord.data(), 1, entry.passrecord.size(), output) != entry.passrecord.size())
          outcome = datawrite::writefailed;
      }
      std::uint32_t bytesout = 0;
      if (outcome == datawrite::ok) outcome = compressor.compress(input, output, entry, values, bytesout);
      entry.compressedsize = bytesout;
    } else if (written + entry.filesize > largestfile) {
      host().showmessage(hostpoint::datatoolarge);
      result = roadresult::failed;
    } else {
      outcome = storedata(input, output, entry.filesize);
    }
    std::fclose(input);
    switch (outcome) {
      case datawrite::ok: break;
      case datawrite::readfailed: host().showmessage(hostpoint::inputopenerror, {sourcepaths[i]}); break;
      case datawrite::writefailed: host().showmessage(hostpoint::outputopenerror, {files.datapath}); break;
      case datawrite::nomemory: host().showmessage(hostpoint::compressalloc); break;
      case datawrite::smallwindow: host().showmessage(hostpoint::smallwindow, {entry.window}); break;
      case datawrite::damaged: break;  // only restoring meets damaged data
    }
    if (outcome != datawrite::ok) result = roadresult::failed;
    if (result != roadresult::ok) break;
    long position = std::ftell(output);
    if (position < 0 || static_cast<std::uint64_t>(position) > largestfile) {
      host().showmessage(position < 0 ? hostpoint::outputopenerror : hostpoint::datatoolarge,
                         {files.datapath});
      result = roadresult::failed;
      break;
    }
    written = static_cast<std::uint64_t>(position);
    host().showprogress(hostpoint::entrydone, i, filecount);
  }

  bool closed = std::fflush(output) == 0 && !std::ferror(output);
  closed = std::fclose(output) == 0 && closed;
  outputfile = nullptr;
  if (result == roadresult::ok && !closed) {
    host().showmessage(hostpoint::outputopenerror, {files.datapath});
    result = roadresult::failed;
  }
  createheader.compressedsize = createheader.eoapointer = written;
  return result;
}

void startrun() {
  filetable.clear();
  sourcepaths.clear();
  ownfiles.clear();
  foldercount = 0;
  totalsize = 0;
  runresult = roadresult::ok;
  createheader = archiveheader{};
  createheader.magic = archivemagic;
  createheader.author = archiveoptions.author;
  createheader.mode = static_cast<std::uint8_t>(archiveoptions.compress);
  createheader.protection = static_cast<std::uint8_t>(archiveoptions.protect);
}

}  // namespace

std::string entryname(std::string_view filefolder, std::string_view name, std::string_view base) {
  std::string kept;
  if (isbelow(filefolder, base)) {
    std::string_view below = filefolder.substr(base == "/" ? 1 : base.size() + 1);
    for (char c : below) kept.push_back(c == '/' ? '\\' : c);
    kept.push_back('\\');
  }
  kept.append(name);
  return kept;
}

std::string relativepath(std::string_view path, std::string_view base) {
  // The deepest common folder ends at a '/' in both, or at the end of one.
  std::size_t common = 0;
  std::size_t k = 0;
  while (k < path.size() && k < base.size() && path[k] == base[k]) {
    ++k;
    if (path[k - 1] == '/') common = k;
  }
  if ((k == path.size() || path[k] == '/') && (k == base.size() || base[k] == '/')) common = k;
  std::string stored = "\\";
  for (std::size_t p = common; p < path.size(); ++p) {
    if (path[p] == '/') {
      if (stored.back() != '\\') stored.push_back('\\');
    } else {
      stored.push_back(path[p]);
    }
  }
  if (stored.back() != '\\') stored.push_back('\\');
  return stored;
}

int searchfolder(const std::string& folder) {
  std::vector<folderitem> items;
  if (!listfolder(folder, items)) return 1;
  for (const folderitem& item : items) {
    std::string path = joinpath(folder, item.name);
    if (item.status.isfolder) {
      if (item.name.front() == '.') continue;
      ++foldercount;
      searchfolder(path);
    } else if (passestypefilter(item.name, archiveoptions.typefilter.create, createfilterall)) {
      addfile(item.name, folder, path, item.status, hostpoint::foldercount);
    }
  }
  return 0;
}

void selectmethod(std::string_view filetype, std::uint32_t filesize, std::uint32_t index) {
  enum class method { normal, noprob, store, unchanged };
  method chosen = method::unchanged;
  switch (classof(filetype)) {
    case textclass::text:
      chosen = filesize < 0x80000 ? method::normal : filesize == 0x80000 ? method::unchanged : method::noprob;
      break;
    case textclass::media:
      if (filesize < 0x20000) chosen = method::normal;
      else if (filesize == 0x20000) chosen = method::unchanged;
      else if (filesize < 0x100000) chosen = method::noprob;
      else if (filesize == 0x100000) chosen = method::unchanged;
      else chosen = method::store;
      break;
    case textclass::other:
      chosen = filesize < 0x40000 ? method::noprob : filesize == 0x40000 ? method::unchanged : method::store;
      break;
  }
  fileentry& entry = filetable[index];
  const std::uint8_t textbit = entry.flags & textmodeflag;
  switch (chosen) {
    case method::normal:
      entry.mode = 1;
      entry.flags = textbit | compressflag;
      break;
    case method::noprob:
      entry.mode = 1;
      entry.flags = textbit | compressflag | noprobabilityflag;
      break;
    case method::store:
      entry.mode = 0;
      entry.flags = textbit;
      break;
    case method::unchanged:
      break;
  }
}

roadresult createarchive(std::span<const std::string> arguments) {
  startrun();
  if (arguments.empty()) return roadresult::ok;
  std::string start = currentfolder();
  if (start.empty()) {
    host().showmessage(hostpoint::cwderror);
    return roadresult::failed;
  }

  // The archive argument, with any trailing '/' of a folder taken off.
  std::string archiveargument = arguments[0];
  while (archiveargument.size() > 1 && archiveargument.back() == '/') archiveargument.pop_back();
  std::size_t firstinput = 1;
  std::string folderpart = folderofpath(archiveargument);
  std::string name = lastcomponent(archiveargument);
  if (auto status = statusof(archiveargument)) {
    firstinput = 0;
    if (name == "." || name == "..") {
      // Name the archive after the folder itself, beside it.
      std::string resolved = resolvedpath(archiveargument);
      folderpart = folderofpath(resolved);
      name = lastcomponent(resolved);
    }
    name += archiveoptions.externalheader ? ".ba" : ".kvz";
    archivename = name;
  } else {
    // A relative name is placed in its folder as resolved once from here.
    archivename = archiveargument;
    if (archiveargument.front() == '/') name = archiveargument;
  }
  std::string resolvedfolder = resolvedpath(folderpart);
  archivefolder = resolvedfolder.empty() ? joinpath(start, folderpart) : resolvedfolder;

  runfiles files;
  files.place = archiveplace{archivefolder, name};
  files.datapath = archiveoptions.externalheader ? files.place.archivepath()
                                                 : files.place.infolder(datatempname);
  ownfiles = {files.place.infolder(datatempname), files.place.infolder(headertempname),
              files.place.archivepath(), files.place.archivepath() + std::string(xmlheadersuffix)};

  for (std::size_t k = firstinput; k < arguments.size(); ++k) {
    // Inputs are named from the archive's folder, where the run works.
    const std::string& given = arguments[k];
    if (given.empty()) continue;
    const std::string argument =
        given.front() == '/' || k == 0 ? given : joinpath(archivefolder, given);
    auto status = statusof(argument);
    if (!status) continue;
    if (status->isregular) {
      addargumentfile(argument, *status);
    } else if (status->isfolder) {
      ++foldercount;
      std::string folder = resolvedpath(argument);
      if (!folder.empty()) searchfolder(folder);
    }
  }

  if (!archiveoptions.xmlonly) findduplicates();
  createheader.folders = foldercount;
  createheader.originalsize = totalsize;
  createheader.files = filecount;
  host().showstatus(hostpoint::totalsize, {archivename, totalsize});
  createheader.extradds = 0;

  if (!archiveoptions.xmlonly) {
    if (archiveoptions.selective) {
      for (std::uint32_t i = 0; i < filecount; ++i)
        selectmethod(filetable[i].filetype, filetable[i].filesize, i);
      // A copy shares the first file's data, so it must decode as that data was coded.
      for (fileentry& entry : filetable.entries()) {
        if (entry.identity >= filecount) continue;
        const fileentry& first = filetable[entry.identity];
        entry.mode = first.mode;
        entry.flags = first.flags;
        entry.window = first.window;
      }
    }
    if (writedata(files) != roadresult::ok) return fail(files);
  }

  auto storedpath = [](const fileentry& entry) { return relativepath(entry.path, archivefolder); };
  status written = status::ok;
  if (archiveoptions.externalheader || archiveoptions.xmlonly)
    written = writexmlheader(createheader, filetable.entries(), files.place, archiveoptions.xmlonly != 0,
                             storedpath);
  else
    written = writearchiveheader(createheader, filetable.entries(), files.place,
                                 namekey(archiveoptions.passphrase), storedpath);
  if (written != status::ok) return fail(files);
  return runresult;
}
