// The create road's course: the archive named from its argument, the inputs
// indexed, duplicates found, methods chosen, the data section written and
// the header writer run; on failure the run's files are removed again.
#include "archive/createroad.h"

#include "archive/passphrase.h"
#include "archive/xmlheader.h"
#include "platform/files.h"

namespace {

// The files a run writes, removed again when it fails.
struct runfiles {
  archiveplace place;
  std::string datapath;

  status removeafter(status failure, bool wrotedata) const {
    if (wrotedata) removefile(datapath);
    removefile(place.infolder(datatempname));
    removefile(place.infolder(headertempname));
    return failure;
  }
};

}  // namespace

status createrun::run(std::span<const std::string> arguments) {
  createheader.author = options_.author;
  createheader.mode = static_cast<std::uint8_t>(options_.compress);
  createheader.protection = options_.protect == 0 ? protectnone : scramblenames ? protectnames : protectfiles;
  if (arguments.empty()) return status::ok;
  std::string start = currentfolder();
  if (start.empty()) {
    host().showmessage(hostpoint::cwderror);
    return status::readfailed;
  }

  // The archive argument, with any trailing '/' of a folder taken off.
  std::string archiveargument = arguments[0];
  while (archiveargument.size() > 1 && archiveargument.back() == '/') archiveargument.pop_back();
  std::size_t firstinput = 1;
  std::string folderpart = folderofpath(archiveargument);
  std::string name = lastcomponent(archiveargument);
  if (statusof(archiveargument)) {
    firstinput = 0;
    if (name == "." || name == "..") {
      // Name the archive after the folder itself, beside it.
      std::string resolved = resolvedpath(archiveargument);
      folderpart = folderofpath(resolved);
      name = lastcomponent(resolved);
    }
    name += options_.externalheader ? ".ba" : ".kvz";
    archivename = name;
  } else {
    // A relative name is placed in its folder as resolved once from here.
    archivename = archiveargument;
    if (archiveargument.front() == '/') name = archiveargument;
  }
  host().showstatus(hostpoint::archivenamed, {archivename});
  std::string resolvedfolder = resolvedpath(folderpart);
  archivefolder = resolvedfolder.empty() ? joinpath(start, folderpart) : resolvedfolder;

  runfiles files;
  files.place = archiveplace{archivefolder, name};
  files.datapath = options_.externalheader ? files.place.archivepath() : files.place.infolder(datatempname);
  ownfiles_ = {files.place.infolder(datatempname), files.place.infolder(headertempname), files.place.archivepath(),
               files.place.archivepath() + std::string(xmlheadersuffix)};

  for (std::size_t k = firstinput; k < arguments.size(); ++k) {
    // Inputs are named from the archive's folder, where the run works.
    const std::string& given = arguments[k];
    if (given.empty()) continue;
    const std::string argument = given.front() == '/' || k == 0 ? given : joinpath(archivefolder, given);
    std::optional<filestatus> found = statusof(argument);
    if (!found) continue;
    if (found->isregular) {
      addargumentfile(argument, *found);
    } else if (found->isfolder) {
      ++foldercount;
      std::string folder = resolvedpath(argument);
      if (folder.empty() || searchfolder(folder) != status::ok) skip(status::folderunreadable, argument);
    }
  }

  if (!options_.xmlonly) findduplicates(filetable, sourcepaths_);
  createheader.folders = foldercount;
  createheader.originalsize = totalsize;
  createheader.files = filecount();
  host().showstatus(hostpoint::totalsize, {archivename, totalsize});
  createheader.extradds = 0;

  if (!options_.xmlonly) {
    if (options_.selective) {
      for (fileentry& entry : filetable.entries()) selectmethod(entry);
      // A copy shares the first file's data, so it must decode as that data was coded.
      for (fileentry& entry : filetable.entries()) {
        if (entry.identity >= filecount()) continue;
        const fileentry& first = filetable[entry.identity];
        entry.mode = first.mode;
        entry.flags = first.flags;
        entry.window = first.window;
      }
    }
    if (status written = writedatasection(files.datapath); written != status::ok) return files.removeafter(written, datacreated_);
  }

  auto storedpath = [this](const fileentry& entry) { return relativepath(entry.path, archivefolder); };
  status written = options_.externalheader || options_.xmlonly
                       ? writexmlheader(createheader, filetable.entries(), files.place, options_.xmlonly != 0,
                                        storedpath)
                       : writearchiveheader(createheader, filetable.entries(), files.place,
                                            namekey(options_.passphrase), storedpath);
  if (written != status::ok) return files.removeafter(written, datacreated_);
  return skipped_ ? status::entriesskipped : status::ok;
}
