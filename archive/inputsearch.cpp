// Naming and folder search of the create road: the names files are kept
// under, their stored folders, and the files and folders the inputs hold.
// Inputs are named from the archive's folder; each named folder is opened
// once and searched by descriptor, so the road never changes the current
// folder and never follows a link below what the user named.
#include <algorithm>
#include <vector>

#include "archive/createroad.h"
#include "archive/inputfiles.h"
#include "archive/nametext.h"
#include "archive/runfiles.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

constexpr std::uint64_t largestfile = 0xFFFFFFFFu;  // sizes and offsets are 32-bit in the formats

bool isbelow(std::string_view path, std::string_view base) {
  if (base == "/") return !path.empty() && path.front() == '/';
  return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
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

std::vector<std::string_view> storedfolders(std::string_view path, std::string_view base) {
  // The deepest common folder ends at a '/' in both, or at the end of one.
  std::size_t common = 0;
  std::size_t k = 0;
  while (k < path.size() && k < base.size() && path[k] == base[k]) {
    ++k;
    if (path[k - 1] == '/') common = k;
  }
  if ((k == path.size() || path[k] == '/') && (k == base.size() || base[k] == '/')) common = k;
  std::vector<std::string_view> folders;
  for (std::size_t start = common; start < path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) folders.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::string relativepath(std::string_view path, std::string_view base) {
  std::string stored = "\\";
  for (std::string_view folder : storedfolders(path, base)) {
    stored.append(folder);
    stored.push_back('\\');
  }
  return stored;
}

void createrun::skip(status reason, std::string_view subject) {
  host_.showfailure(reason, printablename(subject));
  skipped_ = true;
}

// Adds one file to the table; `folder` is the absolute folder recorded for
// it. A file met a second time is left out with a line that says so.
void createrun::addfile(std::string name, const std::string& folder, const std::string& source, std::uint32_t root,
                        std::string below, const filestatus& found, hostpoint countpoint) {
  if (std::find(ownfiles_.begin(), ownfiles_.end(), source) != ownfiles_.end()) return;
  if (isrunfilename(lastcomponent(source))) {
    host_.showstatus(hostpoint::runfile, {source});
    return;
  }
  // Every part that is stored must come back as it is.
  const bool xmlheader = options_.externalheader || options_.xmlonly;
  const std::string sourcefolder = folderofpath(source);
  std::vector<std::string_view> parts = storedfolders(sourcefolder, archivefolder);
  std::string bare = lastcomponent(source);
  parts.push_back(bare);
  for (std::string_view part : parts)
    if (status check = namecheck(part, xmlheader); check != status::ok) return skip(check, source);
  if (found.size > largestfile) return skip(status::filetoolarge, source);
  const std::string storedpath = relativepath(folder, archivefolder);
  if (name.size() > namelimit || storedpath.size() > pathlimit) return skip(status::nametoolong, source);
  if (filetable.full()) return skip(status::tablefull, source);
  if (inputs_->reachedtwice(found, storedpath + name)) {
    host_.showstatus(hostpoint::reachedtwice, {source});
    return;
  }
  fileentry entry = newfileentry(options_);
  entry.filetype = filetypeof(name);
  entry.filename = std::move(name);
  entry.filesize = static_cast<std::uint32_t>(found.size);
  entry.path = folder;
  std::copy(std::begin(found.attributes), std::end(found.attributes), entry.attributes.begin());
  entry.created = found.created;
  entry.modified = found.modified;
  entry.accessed = found.accessed;
  filetable.add(std::move(entry));
  inputs_->add(root, std::move(below), source, found);
  totalsize += found.size;
  host_.showstatus(countpoint, {filecount()});
}

// A file named on the command line: kept under its name relative to the
// archive's folder when it lies below it, else under its bare name. It is
// read again by the name the user gave, a link followed.
void createrun::addargumentfile(const std::string& argument, const filestatus& found) {
  std::string folder = resolvedpath(folderofpath(argument));
  std::string name = lastcomponent(argument);
  if (folder.empty()) {
    host_.showmessage(hostpoint::indexerror, {argument});
    skipped_ = true;
    return;
  }
  std::string source = joinpath(folder, name);
  bool inside = folder == archivefolder || isbelow(folder, archivefolder);
  addfile(entryname(folder, name, archivefolder), inside ? archivefolder : folder, source, inputs_->addroot(source), {},
          found, hostpoint::argumentcount);
}

// A folder named on the command line, searched from its resolved path.
void createrun::addfolderargument(const std::string& argument, const filestatus& found) {
  if (inputs_->reachedtwice(found, {})) {
    host_.showstatus(hostpoint::reachedtwice, {argument});
    return;
  }
  ++foldercount;
  std::string resolved = resolvedpath(argument);
  folderhandle folder = resolved.empty() ? folderhandle() : folderhandle::open(resolved);
  if (!folder || searchfolder(folder, inputs_->addroot(resolved), {}) != status::ok)
    skip(status::folderunreadable, argument);
}

// Indexes the files below a folder held open, depth first in listing order,
// with the create-time type filter. Each sub-folder is opened from it by
// name, never through a link, and searched only when it is the folder that
// was listed and was not met before; one that cannot be listed and a file
// whose status cannot be read are skipped with their message; a link, a
// FIFO, device or socket, and a folder or file met again each get a line
// that says so. Gives folderunreadable when `folder` itself cannot be
// listed.
status createrun::searchfolder(const folderhandle& folder, std::uint32_t root, const std::string& below) {
  std::vector<folderitem> items;
  if (!folder.list(items)) return status::folderunreadable;
  for (const folderitem& item : items) {
    const std::string path = joinpath(folder.path(), item.name);
    std::string itembelow = below.empty() ? item.name : below + "/" + item.name;
    if (!item.readable) {
      skip(status::readfailed, path);
    } else if (item.status.islink) {
      host_.showstatus(hostpoint::symlink, {path});
    } else if (item.status.isfolder) {
      if (inputs_->reachedtwice(item.status, {})) {
        host_.showstatus(hostpoint::reachedtwice, {path});
        continue;
      }
      ++foldercount;
      folderhandle sub = folder.openfolder(item.name);
      const bool listed = sub && sub.device() == item.status.device && sub.inode() == item.status.inode;
      if (!listed || searchfolder(sub, root, itembelow) != status::ok) skip(status::folderunreadable, path);
    } else if (item.status.isspecial) {
      host_.showstatus(hostpoint::notregular, {path});
    } else if (passestypefilter(item.name, options_.typefilter.create, createfilterall)) {
      addfile(item.name, folder.path(), path, root, std::move(itembelow), item.status, hostpoint::foldercount);
    }
  }
  return status::ok;
}
