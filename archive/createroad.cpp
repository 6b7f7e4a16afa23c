// The create road's course: the archive named from its argument, the inputs
// indexed, duplicates found, methods chosen, the data section written and
// the header writer run. Everything is written into work files beside the
// archive, which take their names only when complete: a failure, or a
// signal, removes them and leaves a file that was there as it was.
#include "archive/createroad.h"

#include "archive/inputfiles.h"
#include "archive/passphrase.h"
#include "archive/runfiles.h"
#include "archive/xmlheader.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/workfiles.h"

namespace {
// The header's totals are 8-byte fields whose first four bytes stay zero.
constexpr std::uint64_t largesttotal = 0xFFFFFFFFu;
}  // namespace

createrun::createrun(enginehost& host, const archivesettings& options)
    : roadrun(host), options_(options), inputs_(std::make_unique<inputfiles>()) {}
createrun::~createrun() = default;

status createrun::run(std::span<const std::string> arguments) {
  createheader.author = options_.author;
  createheader.mode = static_cast<std::uint8_t>(options_.compress);
  createheader.protection = options_.protect == 0 ? protectnone : scramblenames ? protectnames : protectfiles;
  if (arguments.empty()) return status::ok;
  std::string start = currentfolder();
  if (start.empty()) {
    host_.showmessage(hostpoint::cwderror);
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
  host_.showstatus(hostpoint::archivenamed, {archivename});
  std::string resolvedfolder = resolvedpath(folderpart);
  archivefolder = resolvedfolder.empty() ? joinpath(start, folderpart) : resolvedfolder;
  if (strictinputs) {
    std::optional<filestatus> folder = statusof(archivefolder);
    if (!folder || !folder->isfolder) {
      host_.showfailure(status::nofolder, folderpart);
      return status::writefailed;
    }
  }

  // The files the run makes, and where they go.
  const bool xmlheader = options_.externalheader || options_.xmlonly;
  const std::string archivepath = name.front() == '/' ? name : joinpath(archivefolder, name);
  const std::string headerpath = archivepath + std::string(xmlheadersuffix);
  ownfiles_ = {archivepath, headerpath};
  for (const std::string& target : {options_.xmlonly ? std::string() : archivepath, xmlheader ? headerpath : ""}) {
    if (!target.empty() && !mayreplace(target)) {
      host_.showmessage(hostpoint::outputopenerror, {target});
      return status::writefailed;
    }
  }

  bool inputfound = false;
  for (std::size_t k = firstinput; k < arguments.size(); ++k) {
    // Inputs are named from the archive's folder, where the run works.
    const std::string& given = arguments[k];
    const std::string argument =
        given.empty() || given.front() == '/' || k == 0 ? given : joinpath(archivefolder, given);
    std::optional<filestatus> found = statusof(argument);
    inputfound = inputfound || found;
    if (!found) {
      // "-ls", which the usage text lists, is a word of no effect.
      if (given == "-ls") continue;
      skip(pathexists(argument) && !islink(argument) ? status::readfailed : status::inputmissing, given);
    } else if (found->isspecial) {
      host_.showstatus(hostpoint::notregular, {given});
    } else if (found->isregular) {
      addargumentfile(argument, *found);
    } else if (found->isfolder) {
      addfolderargument(argument, *found);
    }
  }
  if (strictinputs && !inputfound) {
    host_.showfailure(status::nothingtoarchive, archivename);
    return status::nothingtoarchive;
  }
  if (!options_.xmlonly && totalsize > largesttotal) {
    host_.showfailure(status::totaltoolarge, std::to_string(totalsize));
    return status::totaltoolarge;
  }

  if (!options_.xmlonly) {
    // The files that may have copies are read and hashed ahead by workers.
    std::unique_ptr<workcrew> crew = makecrew(2 * std::size_t{workers});
    crewinuse inuse(*this, crew.get());
    findduplicates(filetable, *inputs_, host_, crew.get());
  }
  createheader.folders = foldercount;
  createheader.originalsize = totalsize;
  createheader.files = filecount();
  host_.showstatus(hostpoint::totalsize, {archivename, totalsize});
  createheader.extradds = 0;

  // The run's files are made and placed in the archive's folder as it is now.
  const folderhandle outputfolder = folderhandle::open(archivefolder);
  workfile data;
  if (!options_.xmlonly) {
    data = workfile::create(outputfolder, workprefix, options_.externalheader ? placedsuffix : datasuffix);
    if (!data) {
      if (options_.externalheader)
        host_.showmessage(hostpoint::outputopenerror, {archivepath});
      else
        host_.showmessage(hostpoint::tempopenerror);
      return status::writefailed;
    }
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
    if (status written = writedatasection(data, archivepath); written != status::ok) return written;
  }

  const std::string& finalpath = xmlheader ? headerpath : archivepath;
  workfile header = workfile::create(outputfolder, workprefix, placedsuffix);
  if (!header) {
    if (xmlheader)
      host_.showmessage(hostpoint::xmlopenerror, {headerpath, name});
    else
      host_.showmessage(hostpoint::mergeerror);
    return status::writefailed;
  }
  auto storedpath = [this](const fileentry& entry) { return relativepath(entry.path, archivefolder); };
  filesink headerout(header.stream());
  status written = xmlheader ? writexmlheader(createheader, filetable.entries(), headerout, name,
                                              options_.xmlonly != 0, host_, storedpath)
                             : writearchiveheader(createheader, filetable.entries(), data.path(), headerout,
                                                  archivepath, namekey(options_.passphrase), host_, storedpath);
  if (written == status::ok && !header.close()) {
    host_.showmessage(hostpoint::outputopenerror, {finalpath});
    written = status::writefailed;
  }
  if (written != status::ok) return written;

  {
    // The data file and its header take their names together.
    signalhold hold;
    if (options_.externalheader && data && !data.place(lastcomponent(archivepath))) {
      host_.showmessage(hostpoint::outputopenerror, {archivepath});
      return status::writefailed;
    }
    if (!header.place(lastcomponent(finalpath))) {
      host_.showmessage(hostpoint::outputopenerror, {finalpath});
      return status::writefailed;
    }
  }
  return skipped_ ? status::entriesskipped : status::ok;
}
