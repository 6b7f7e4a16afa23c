// Writes the binary archive: header and records into "$atom.hdf", then the
// archive as that header (with its size patched in) followed by the data
// section from "$atom.tmp". Every open, write and close is checked.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/enginehost.h"
#include "archive/passphrase.h"
#include "platform/files.h"

namespace {

bool writebytes(std::FILE* file, const std::uint8_t* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, file) == count;
}

// Step one: the header with a zero size and the records, scrambled under
// protectnames. Gives the header size, or nothing after reporting.
std::optional<std::uint32_t> writeheadertemp(const std::string& path, const archiveheader& header,
                                             std::span<const fileentry> entries, std::uint8_t namekey) {
  filehandle file = openoutput(path);
  if (!file) {
    host().showmessage(hostpoint::mergeerror);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes = headerbytes(header, 0);
  bool ok = writebytes(file.get(), bytes.data(), bytes.size());
  std::uint64_t headersize = archiveheadersize;
  for (const fileentry& entry : entries) {
    if (!ok) break;
    std::vector<std::uint8_t> record = entryrecord(entry);
    for (std::uint8_t& byte : record) byte = scramblebyte(byte, header.protection, namekey);
    ok = writebytes(file.get(), record.data(), record.size());
    headersize += record.size();
  }
  ok = closewritten(file) && ok && headersize <= 0xFFFFFFFFu;
  if (!ok) {
    host().showmessage(hostpoint::outputopenerror, {path});
    removefile(path);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(headersize);
}

// Copies `count` bytes, `blocksize` at a time; reports each large block.
bool copyblocks(std::FILE* from, std::FILE* to, std::uint64_t count, std::vector<std::uint8_t>& buffer,
                bool reportblocks) {
  std::uint64_t copied = 0;
  while (copied < count) {
    std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - copied));
    if (std::fread(buffer.data(), 1, block, from) != block) return false;
    if (!writebytes(to, buffer.data(), block)) return false;
    if (reportblocks) host().showstatus(hostpoint::mergeblock, {copied, count});
    copied += block;
  }
  return true;
}

}  // namespace

status writearchiveheader(archiveheader& header, std::span<fileentry> entries, const archiveplace& place,
                          std::uint8_t namekey, const storedpathfn& storedpath) {
  std::optional<std::vector<std::string>> paths = storedpaths(entries, storedpath);
  if (!paths) return status::nametoolong;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].path = std::move((*paths)[i]);

  const std::string hdfpath = place.infolder(headertempname);
  const std::string tmppath = place.infolder(datatempname);
  const std::string archivepath = place.archivepath();

  std::optional<std::uint32_t> headersize = writeheadertemp(hdfpath, header, entries, namekey);
  if (!headersize) return status::writefailed;
  header.headersize = *headersize;

  // A failure removes what this call made: the header file and, once it was
  // created here, the partial archive.
  bool archivecreated = false;
  auto fail = [&](hostpoint point, std::initializer_list<hostvalue> values) {
    host().showmessage(point, values);
    removefile(hdfpath);
    if (archivecreated) removefile(archivepath);
    return status::writefailed;
  };

  filehandle hdf = openinput(hdfpath);
  filehandle archive = hdf ? openoutput(archivepath) : nullptr;
  archivecreated = archive != nullptr;
  if (!hdf || !archive) {
    archive.reset();
    return fail(hostpoint::mergeerror, {});
  }
  // The header as written, with its size in bytes 4 to 7.
  std::vector<std::uint8_t> buffer(*headersize);
  bool ok = std::fread(buffer.data(), 1, buffer.size(), hdf.get()) == buffer.size();
  for (int k = 0; k < 4; ++k) buffer[4 + k] = static_cast<std::uint8_t>(*headersize >> (24 - 8 * k));
  ok = ok && writebytes(archive.get(), buffer.data(), buffer.size());
  hdf.reset();
  removefile(hdfpath);
  if (!ok) {
    archive.reset();
    return fail(hostpoint::outputopenerror, {archivepath});
  }

  filehandle data = openinput(tmppath);
  std::optional<std::uint64_t> datasize = data ? sizeofopen(data.get()) : std::nullopt;
  if (!datasize) {
    archive.reset();
    return fail(hostpoint::mergeerror, {});
  }
  host().showstatus(hostpoint::merge, {});
  const std::uint64_t size = *datasize;
  const bool large = size >= largemergesize;
  buffer.assign(large ? mergeblocklarge : mergeblocksmall, 0);
  ok = copyblocks(data.get(), archive.get(), size, buffer, large);
  ok = std::ferror(data.get()) == 0 && ok;
  data.reset();
  if (!closewritten(archive) || !ok) return fail(hostpoint::outputopenerror, {archivepath});
  removefile(tmppath);
  return status::ok;
}
